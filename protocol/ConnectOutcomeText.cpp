#include "protocol/ConnectOutcomeText.h"

#include "protocol/OpenFailureText.h"

TOutcomeText ConnectOutcomeText(const TConnectOutcome& Outcome, const std::string& Port) {
    switch (Outcome.Status) {
    case TConnectStatus::Connected:
        return {};
    case TConnectStatus::PortNotOpened:
        return {"Не могу открыть порт " + Port + ".", DescribeOpenFailure(Outcome.OpenError)};
    case TConnectStatus::NoAnswer:
        // Nothing answered, so no version was judged: the installer is to
        // look at the cable and the power, not at the firmware.
        return {"Прибор не отвечает. Проверьте подключение и питание.", {}};
    case TConnectStatus::ModelNotServed:
        return {"Данная версия прибора не поддерживается.", {}};
    case TConnectStatus::FirmwareNotServed:
        return {"Данный прибор не поддерживается", {}};
    case TConnectStatus::SettingsNotRead:
        return {"Ошибка при чтении настроек.", {}};
    }
    return {};
}
