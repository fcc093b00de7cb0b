/*
 * Builds the explanation in two parts: a sentence chosen by the failure kind, then the system's
 * own message on a new line when there is one. None returns at once, so its system text is not
 * looked at.
 */
#include "protocol/OpenFailureText.h"

std::string DescribeOpenFailure(const TCOMOpenError& Error) {
    std::string Text;
    switch (Error.Kind) {
    case TCOMOpenFailure::None:
        return {};
    case TCOMOpenFailure::NotFound:
        Text = "Порт не найден: такого устройства нет в системе.";
        break;
    case TCOMOpenFailure::AccessDenied:
        Text = "Нет прав на доступ к порту. Пользователь должен входить в группу, "
               "владеющую устройством (обычно dialout).";
        break;
    case TCOMOpenFailure::Busy:
        Text = "Порт занят другой программой.";
        break;
    case TCOMOpenFailure::Setup:
        Text = "Порт открылся, но настроить линию не удалось (это не последовательный порт?).";
        break;
    case TCOMOpenFailure::Other:
        Text = "Системная ошибка при открытии порта.";
        break;
    }
    if (!Error.SystemText.empty()) {
        Text += "\n" + Error.SystemText;
        // The code is added only behind a system text; zero counts as no code.
        if (Error.Code != 0) {
            Text += " (код " + std::to_string(Error.Code) + ")";
        }
    }
    return Text;
}
