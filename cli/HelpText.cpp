/*
 * Builds the Russian help of the command line as plain strings and prints nothing itself.
 * ProgramHelp gives the general page, while CommandHelp looks a command's name up in a table of
 * functions and calls the one it finds, so a command's page is put together only when asked for.
 * Option lines that read the same for several commands are shared constants, and the pages append
 * them after their own text. A new command needs a page function, an entry in CommandHelp's table
 * and a line in ProgramHelp's list, because neither list is derived from the other.
 */
#include "cli/HelpText.h"

#include "rules/FilterUnit.h"

#include <map>

namespace {

// Each shared line ends with its own line end and starts its description at column 22, counted
// from 0 in characters: here 6 spaces, 12 characters of option and 4 spaces. Count characters, not
// bytes, when editing, since a Cyrillic letter takes two bytes in UTF-8.
const char* const RulesOption = "      --rules ФАЙЛ    правила прошивок из ФАЙЛА\n";
const char* const JsonOption = "      --json          вывод одним документом JSON\n";
const char* const QuietOption = "  -q, --quiet         только результат и ошибки\n";
const char* const VerboseOption =
    "  -v, --verbose       журнал обмена с датчиком в стандартный поток ошибок\n";
const char* const HelpOption = "  -h, --help          эта справка\n";

std::string PortsHelp() {
    // The first piece has to be a std::string: the constants after it are plain pointers, and two
    // of those cannot be joined with +.
    return std::string("Использование: detector-setup-cli ports [--long] [--json]\n"
                       "\n"
                       "Выводит последовательные порты системы в порядке их номеров.\n"
                       "\n"
                       "      --long          что это за устройство: переходник, драйвер, "
                       "серийный номер\n") +
           JsonOption + HelpOption;
}

std::string ScanHelp() {
    return std::string("Использование: detector-setup-cli scan [-p ПОРТ]... [ПАРАМЕТРЫ]\n"
                       "\n"
                       "Опрашивает все порты сразу и выводит для каждого, отвечает ли на нём\n"
                       "датчик, и какие настройки его прошивка позволяет.\n"
                       "\n"
                       "  -p, --port ПОРТ     опросить и этот порт (можно повторять)\n") +
           RulesOption + JsonOption + QuietOption + VerboseOption + HelpOption;
}

std::string RulesHelp() {
    // DefaultRulesFilesText() is called anew for each request, so this page, unlike the others, is
    // not made of fixed text alone.
    return std::string("Использование: detector-setup-cli rules [--rules ФАЙЛ]\n"
                       "\n"
                       "Выводит правила прошивок, как они загружены: после [LOOP] прошивки,\n"
                       "у которых можно настроить внешний шлейф, после [TAMPER] — тампер.\n") +
           "\n" + DefaultRulesFilesText() + "\n" + RulesOption + HelpOption;
}

std::string CheckHelp() {
    // The exit code for an unknown firmware is also given in ProgramHelp's list; change the two
    // together.
    return std::string("Использование: detector-setup-cli check ПРОШИВКА [--rules ФАЙЛ]\n"
                       "\n"
                       "Выводит, разрешают ли правила прошивке (например, TQH3.001.007) "
                       "настройку\n"
                       "шлейфа и тампера: loop: можно настроить или loop: нельзя настроить.\n"
                       "Прошивка, которой правила совсем не знают, — код возврата 1.\n"
                       "\n") +
           RulesOption + HelpOption;
}

std::string InfoHelp() {
    // The -q line is written out here instead of using QuietOption, because for this command it
    // also says that the waiting line is left out.
    return std::string("Использование: detector-setup-cli info -p ПОРТ [ПАРАМЕТРЫ]\n"
                       "\n"
                       "Подключается к датчику, выводит его прошивку и режимы и отключается.\n"
                       "Режим: nc — нормально замкнутый, no — нормально разомкнутый,\n"
                       "- — прошивка не позволяет эту настройку, ? — прочитать не удалось.\n"
                       "\n"
                       "  -p, --port ПОРТ     порт датчика, например /dev/ttyUSB0 или COM3\n") +
           RulesOption + JsonOption +
           "  -q, --quiet         только результат и ошибки, без строки ожидания\n" +
           VerboseOption + HelpOption;
}

std::string SetHelp() {
    // JsonOption does not fit here: with --repeat the output is one JSON object per detector on a
    // line, not a single document. The -q line repeats QuietOption's words as a literal, so a
    // change to that constant does not reach this page.
    return std::string(
               "Использование:\n"
               "  detector-setup-cli set -p ПОРТ [--loop nc|no] [--tamper nc|no] [ПАРАМЕТРЫ]\n"
               "  detector-setup-cli set -p ПОРТ [--loop nc|no] [--tamper nc|no] --repeat "
               "[ПАРАМЕТРЫ]\n"
               "\n"
               "Записывает режимы в датчик, читает их обратно и выводит то же, что info.\n"
               "С --repeat настраивает датчики один за другим на одном кабеле: строка на\n"
               "каждый, итоги — по Ctrl+C. Нужен хотя бы один из --loop и --tamper.\n"
               "\n"
               "  -p, --port ПОРТ     порт датчика\n"
               "      --loop nc|no    новый режим внешнего шлейфа: nc — нормально замкнутый,\n"
               "                      no — нормально разомкнутый\n"
               "      --tamper nc|no  новый режим тампера (в режиме администратора)\n"
               "      --repeat        серия датчиков, до Ctrl+C\n"
               "      --report ФАЙЛ   дописывать в ФАЙЛ запись о каждом датчике (JSON Lines)\n") +
           RulesOption +
           "      --json          вывод документом JSON; с --repeat — объект JSON в строке\n"
           "                      на каждый датчик, с полями записи отчёта\n" +
           "  -q, --quiet         только результат и ошибки\n" + VerboseOption + HelpOption;
}

std::string ReportHelp() {
    // The two usage lines present --csv and --pdf as alternatives, with the three heading texts
    // belonging to --pdf only.
    return std::string("Использование: detector-setup-cli report ОТЧЁТ [--csv]\n"
                       "       detector-setup-cli report ОТЧЁТ --pdf ФАЙЛ [--site ТЕКСТ] "
                       "[--customer ТЕКСТ] [--installer ТЕКСТ]\n"
                       "\n"
                       "Выводит отчёт серии (--report у set) таблицей, с датой и итогами,\n"
                       "или пишет его в PDF, как окно серии.\n"
                       "\n"
                       "      --csv           записи в формате CSV, в значениях отчёта\n"
                       "      --pdf ФАЙЛ      отчёт для заказчика в PDF (A4)\n"
                       "      --site ТЕКСТ    объект, в заголовке PDF\n"
                       "      --customer ТЕКСТ  заказчик, в заголовке PDF\n"
                       "      --installer ТЕКСТ монтажник, в заголовке PDF\n") +
           HelpOption;
}

} // namespace

std::string ProgramHelp() {
    // DS_MANUAL_PAGE is used in an ordinary expression, so it must be defined when this is
    // compiled; an undefined name is an error here, not 0 as it would be in #if. When it is 0 the
    // page ends after the line on a command's --help. Manual is a std::string so that the literal
    // below can be joined to it.
    const std::string Manual = DS_MANUAL_PAGE ? "Подробно: man detector-setup-cli\n" : "";
    // The exit codes are described by hand and must follow what the commands return:
    // RunReportCommand, for one, returns 1 when the report had lines it skipped.
    return "Настройка радиодатчиков через последовательный порт, без окна.\n"
           "\n"
           "Использование: detector-setup-cli КОМАНДА [ПАРАМЕТРЫ]\n"
           "\n"
           "Команды:\n"
           "  ports    последовательные порты системы\n"
           "  scan     на каких портах отвечает датчик\n"
           "  rules    правила прошивок, как они загружены\n"
           "  check    какие настройки правила разрешают прошивке\n"
           "  info     прошивка и режимы датчика на порту\n"
           "  set      записать режимы шлейфа и тампера в датчик; с --repeat — в серию\n"
           "           датчиков, одним кабелем\n"
           "  report   отчёт серии таблицей, в CSV или в PDF\n"
           "\n"
           "  -h, --help     эта справка; после команды — параметры команды\n"
           "      --version  версия программы\n"
           "\n"
           "Коды возврата:\n"
           "  0  успех\n"
           "  1  ошибка устройства: порт, датчик, запись; scan не нашёл датчика; в серии\n"
           "     датчик с ошибкой; check: прошивку правила не знают; report: строка\n"
           "     пропущена\n"
           "  2  ошибка в командной строке или в правилах прошивок\n"
           "\n"
           "Параметры команды: detector-setup-cli КОМАНДА --help\n" +
           Manual;
}

// The name must match exactly, case included: "ports" gives PortsHelp's text, while "Ports" or an
// empty name gives nullopt.
std::optional<std::string> CommandHelp(const std::string& Command) {
    // Built once, on the first call, and holds pointers to the functions, not their texts.
    static const std::map<std::string, std::string (*)()> Helps = {
        {"ports", PortsHelp}, {"scan", ScanHelp}, {"rules", RulesHelp},   {"check", CheckHelp},
        {"info", InfoHelp},   {"set", SetHelp},   {"report", ReportHelp},
    };
    const auto Found = Helps.find(Command);
    if (Found == Helps.end()) {
        return std::nullopt;
    }
    return Found->second();
}
