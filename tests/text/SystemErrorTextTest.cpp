// System errors in the user's language.
#include "text/SystemErrorText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

bool HasLatinLetters(const std::string& Text) {
    for (const char C : Text) {
        if ((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z')) {
            return true;
        }
    }
    return false;
}

// The errors a file's user meets every day are said in Russian alone; any
// other keeps the system's text and its number, so that support can look it
// up.
TEST(SystemErrorText, commonErrorsAreRussianAndTheRestKeepTheSystemsText) {
    const struct {
        int Code;
        const char* Text;
    } Cases[] = {
        {ENOENT, "нет такого файла или папки"},
        {EACCES, "нет доступа"},
        {EPERM, "нет доступа"},
        {EROFS, "диск только для чтения"},
        {ENOSPC, "на диске нет места"},
        {EBUSY, "файл занят другой программой"},
        {ELOOP, "символические ссылки ведут по кругу"},
        {EMFILE, "открыто слишком много файлов"},
        {ENFILE, "в системе открыто слишком много файлов"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Code);
        EXPECT_EQ(SystemErrorText(C.Code), C.Text);
        EXPECT_FALSE(HasLatinLetters(SystemErrorText(C.Code)));
    }
    EXPECT_EQ(SystemErrorText(EXDEV),
              "ошибка системы " + std::to_string(EXDEV) + " (" + std::strerror(EXDEV) + ")");
    EXPECT_EQ(SystemErrorText(0), "причина не известна");
}

} // namespace
