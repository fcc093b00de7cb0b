/*
 * Turns the argument list into a TWindowArguments in one pass, and builds the version and help
 * texts. TakeValue handles options that carry a value and shares the loop's index, so a value
 * given as a separate argument is not read again as an option. A missing value does not stop the
 * pass: it is noted in Error, where a later one replaces it.
 */
#include "app/WindowArguments.h"

#include "protocol/AdminWord.h"
#include "protocol/ReplyText.h"
#include "rules/FilterUnit.h"

namespace {

// "--name VALUE" or "--name=VALUE" at `I`; true when it is that option.
bool TakeValue(const QStringList& Arguments, qsizetype& I, const QString& Name,
               std::optional<std::string>& Value, QString& Error) {
    const QString& Argument = Arguments[I];
    QString Text;
    if (Argument == Name) {
        if (I + 1 >= Arguments.size()) {
            Error = QStringLiteral("не указано значение для %1").arg(Name);
            // True although Value is untouched: the argument was this option, and the caller
            // learns of the failure from Error.
            return true;
        }
        Text = Arguments[++I];
    } else if (Argument.startsWith(Name + QLatin1Char('='))) {
        // For "--port=COM3" the name has 6 characters, so the text from 7 on is "COM3".
        Text = Argument.mid(Name.size() + 1);
    } else {
        return false;
    }
    // Catches both "--port=" and an empty separate argument.
    if (Text.isEmpty()) {
        Error = QStringLiteral("не указано значение для %1").arg(Name);
        return true;
    }
    Value = Text.toStdString();
    return true;
}

} // namespace

TWindowArguments ReadWindowArguments(const QStringList& Arguments) {
    TWindowArguments Read;
    for (qsizetype I = 1; I < Arguments.size(); ++I) {
        const QString& Argument = Arguments[I];
        if (IsAdminArgument(Argument.toStdString(), AdminWord()))
            Read.Admin = true;
        // Fresh for each argument, so a --port without a value adds nothing to Ports. RulesFile is
        // passed directly instead: the last --rules with a value wins.
        std::optional<std::string> Port;
        if (TakeValue(Arguments, I, QStringLiteral("--port"), Port, Read.Error)) {
            if (Port)
                Read.Ports.push_back(*Port);
            // The name is an argument too, and may hold the word.
            if (IsAdminArgument(Arguments[I].toStdString(), AdminWord()))
                Read.Admin = true;
            continue;
        }
        if (TakeValue(Arguments, I, QStringLiteral("--rules"), Read.RulesFile, Read.Error)) {
            if (IsAdminArgument(Arguments[I].toStdString(), AdminWord()))
                Read.Admin = true;
            continue;
        }
        // Anything unmatched here falls through without an error.
        if (Argument == QLatin1String("--help") || Argument == QLatin1String("-h") ||
            Argument == QLatin1String("/?"))
            Read.Help = true;
        else if (Argument == QLatin1String("--version"))
            Read.Version = true;
        else if (Argument == QLatin1String("--series"))
            Read.Series = true;
    }
    return Read;
}

QString WindowVersionText() {
    return QStringLiteral("detector-setup " DS_VERSION "\n");
}

QString WindowHelpText() {
    return WindowVersionText() +
           QStringLiteral("Настройка радиодатчиков через последовательный порт, в окне.\n"
                          "\n"
                          "Использование: detector-setup [ПАРАМЕТРЫ]\n"
                          "\n"
                          "      --series        окно настройки серии датчиков\n"
                          "      --port ПОРТ     показать в списке и этот порт (можно повторять)\n"
                          "      --rules ФАЙЛ    правила прошивок из ФАЙЛА\n"
                          "  -h, --help          эта справка\n"
                          "      --version       версия программы\n"
                          "\n") +
           QString::fromStdString(DefaultRulesFilesText()) +
           QStringLiteral(
               "\n"
               "Параметры Qt (например, -platform offscreen) передаются Qt.\n"
               "Без окна то же делает detector-setup-cli (detector-setup-cli --help).\n") +
           QString::fromUtf8(DS_MANUAL_PAGE ? "Подробно: man detector-setup\n" : "");
}
