// Port descriptions on Windows: the devices SetupAPI knows, matched to a
// port by the "PortName" value of their device key; the friendly name is the
// text ("USB-SERIAL CH340 (COM5)"), the rest comes from the device's
// properties and its hardware and instance ids.
#include "serial/PortDescription.h"

#include "text/WideText.h"

#include <setupapi.h>

#include <algorithm>
#include <cwctype>

namespace {

std::wstring Upper(std::wstring Text) {
    std::transform(Text.begin(), Text.end(), Text.begin(),
                   [](wchar_t Char) { return static_cast<wchar_t>(std::towupper(Char)); });
    return Text;
}

// The port name as the device key has it: no "\\.\" in front, upper case.
std::wstring PortKey(const std::string& Name) {
    std::wstring Wide = Utf8ToWide(Name);
    if (Wide.rfind(L"\\\\.\\", 0) == 0) {
        Wide.erase(0, 4);
    }
    return Upper(Wide);
}

// A string property of the device; for a list of strings, the first one.
std::string Property(HDEVINFO Devices, SP_DEVINFO_DATA& Device, DWORD Which) {
    DWORD Type = 0;
    DWORD Size = 0;
    SetupDiGetDeviceRegistryPropertyW(Devices, &Device, Which, &Type, nullptr, 0, &Size);
    if (Size == 0 || (Type != REG_SZ && Type != REG_MULTI_SZ && Type != REG_EXPAND_SZ)) {
        return {};
    }
    std::wstring Data(Size / sizeof(wchar_t) + 1, L'\0');
    if (!SetupDiGetDeviceRegistryPropertyW(
            Devices, &Device, Which, &Type, reinterpret_cast<BYTE*>(Data.data()),
            static_cast<DWORD>(Data.size() * sizeof(wchar_t)), nullptr)) {
        return {};
    }
    Data.resize(std::min(Data.size(), Data.find(L'\0')));
    return CleanDeviceText(WideToUtf8(Data));
}

// The "PortName" value of the device's key, upper case; empty when none.
std::wstring DevicePortName(HDEVINFO Devices, SP_DEVINFO_DATA& Device) {
    const HKEY Key =
        SetupDiOpenDevRegKey(Devices, &Device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (Key == INVALID_HANDLE_VALUE) {
        return {};
    }
    wchar_t Data[256] = {};
    DWORD Type = 0;
    DWORD Size = sizeof(Data) - sizeof(wchar_t);
    const LONG Result =
        RegQueryValueExW(Key, L"PortName", nullptr, &Type, reinterpret_cast<BYTE*>(Data), &Size);
    RegCloseKey(Key);
    if (Result != ERROR_SUCCESS || Type != REG_SZ) {
        return {};
    }
    return Upper(std::wstring(Data, wcsnlen(Data, Size / sizeof(wchar_t))));
}

std::string InstanceId(HDEVINFO Devices, SP_DEVINFO_DATA& Device) {
    wchar_t Id[512] = {};
    if (!SetupDiGetDeviceInstanceIdW(Devices, &Device, Id, static_cast<DWORD>(std::size(Id) - 1),
                                     nullptr)) {
        return {};
    }
    return WideToUtf8(Id);
}

TPortDescription Describe(HDEVINFO Devices, SP_DEVINFO_DATA& Device, const std::string& Name) {
    TPortDescription Description;
    Description.Name = Name;
    Description.Driver = Property(Devices, Device, SPDRP_SERVICE);
    Description.Manufacturer = Property(Devices, Device, SPDRP_MFG);
    Description.Product = Property(Devices, Device, SPDRP_DEVICEDESC);
    const std::string HardwareId = Property(Devices, Device, SPDRP_HARDWAREID);
    Description.VendorId = HardwareIdNumber(HardwareId, "VID_");
    Description.ProductId = HardwareIdNumber(HardwareId, "PID_");
    Description.SerialNumber = UsbSerialFromInstanceId(InstanceId(Devices, Device));
    Description.Text = Property(Devices, Device, SPDRP_FRIENDLYNAME);
    if (Description.Text.empty()) {
        Description.Text = PortDescriptionText(Description);
    }
    return Description;
}

} // namespace

std::vector<TPortDescription> DescribeCOMPorts(const std::vector<std::string>& Names) {
    std::vector<TPortDescription> Descriptions(Names.size());
    std::vector<std::wstring> Keys;
    for (std::size_t I = 0; I < Names.size(); ++I) {
        Descriptions[I].Name = Names[I];
        Keys.push_back(PortKey(Names[I]));
    }
    // Every present device: ports of the "Ports" class, modems and the
    // virtual ports some drivers put in classes of their own.
    const HDEVINFO Devices =
        SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT);
    if (Devices == INVALID_HANDLE_VALUE) {
        return Descriptions;
    }
    SP_DEVINFO_DATA Device{};
    Device.cbSize = sizeof(Device);
    for (DWORD Index = 0; SetupDiEnumDeviceInfo(Devices, Index, &Device); ++Index) {
        const std::wstring Port = DevicePortName(Devices, Device);
        if (Port.empty()) {
            continue;
        }
        for (std::size_t I = 0; I < Names.size(); ++I) {
            if (Keys[I] == Port && Descriptions[I].Text.empty()) {
                Descriptions[I] = Describe(Devices, Device, Names[I]);
            }
        }
    }
    SetupDiDestroyDeviceInfoList(Devices);
    return Descriptions;
}
