/*
 * Looks an errno value up in a constant table of messages and, when no row matches, builds one
 * from the number and strerror's wording.
 */
#include "text/SystemErrorText.h"

#include <cstring>
#include <system_error>

namespace {

struct TKnownError {
    // std::errc enumerators equal the errno macros, so a cast to int is enough to compare them
    // with a caller's code.
    std::errc Code;
    const char* Text;
};

// Codes may share a text: EACCES and EPERM both read as no access.
constexpr TKnownError KnownErrors[] = {
    {std::errc::no_such_file_or_directory, "нет такого файла или папки"},
    {std::errc::permission_denied, "нет доступа"},
    {std::errc::operation_not_permitted, "нет доступа"},
    {std::errc::read_only_file_system, "диск только для чтения"},
    {std::errc::no_space_on_device, "на диске нет места"},
    {std::errc::file_too_large, "файл слишком велик"},
    {std::errc::device_or_resource_busy, "файл занят другой программой"},
    {std::errc::text_file_busy, "файл занят другой программой"},
    {std::errc::too_many_symbolic_link_levels, "символические ссылки ведут по кругу"},
    {std::errc::too_many_files_open, "открыто слишком много файлов"},
    {std::errc::too_many_files_open_in_system, "в системе открыто слишком много файлов"},
    {std::errc::is_a_directory, "это папка"},
    {std::errc::not_a_directory, "часть пути — не папка"},
    {std::errc::filename_too_long, "слишком длинное имя"},
    {std::errc::io_error, "ошибка ввода-вывода"},
};

} // namespace

std::string SystemErrorText(int Code) {
    for (const TKnownError& Known : KnownErrors) {
        if (static_cast<int>(Known.Code) == Code) {
            return Known.Text;
        }
    }
    // Zero means no error was recorded; strerror would word it as success, misleading in a failure
    // message, so it is caught before the fallback.
    if (Code == 0) {
        return "причина не известна";
    }
    return "ошибка системы " + std::to_string(Code) + " (" + std::strerror(Code) + ")";
}
