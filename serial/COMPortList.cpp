// Ordering of port names: by the number in the name (COM2 before COM10),
// names without a usable number last.
#include "serial/COMPortList.h"

#include "text/EConvertError.h"
#include "text/StrToInt.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace {

// The first run of ASCII decimal digits in `Name`; bytes of other scripts'
// digits never count.
std::string FirstDigits(const std::string& Name) {
    std::string Digits;
    for (const char Char : Name) {
        if (Char >= '0' && Char <= '9') {
            Digits += Char;
        } else if (!Digits.empty()) {
            break;
        }
    }
    return Digits;
}

// True and the number when `Name` holds one that fits in 32 bits.
bool FirstNumber(const std::string& Name, int& Number) {
    const std::string Digits = FirstDigits(Name);
    return !Digits.empty() && TryStrToInt(Digits, Number);
}

char LowerAscii(char Char) {
    return Char >= 'A' && Char <= 'Z' ? static_cast<char>(Char - 'A' + 'a') : Char;
}

bool LessIgnoringCase(const std::string& Left, const std::string& Right) {
    return std::lexicographical_compare(Left.begin(), Left.end(), Right.begin(), Right.end(),
                                        [](char A, char B) {
                                            return static_cast<unsigned char>(LowerAscii(A)) <
                                                   static_cast<unsigned char>(LowerAscii(B));
                                        });
}

} // namespace

int ExtractFirstNumber(const std::string& Name) {
    // StrToInt raises "'<digits>' is not a valid integer value" for an
    // empty or too long run.
    return StrToInt(FirstDigits(Name));
}

int ComparePortNumbers(const std::vector<std::string>& List, int Index1, int Index2) {
    int Number1 = 0;
    int Number2 = 0;
    const bool Has1 = FirstNumber(List.at(static_cast<std::size_t>(Index1)), Number1);
    const bool Has2 = FirstNumber(List.at(static_cast<std::size_t>(Index2)), Number2);
    if (Has1 != Has2) {
        return Has1 ? -1 : 1;
    }
    if (!Has1 || Number1 == Number2) {
        return 0;
    }
    return Number1 < Number2 ? -1 : 1;
}

void SortCOMPortNames(std::vector<std::string>& Names) {
    std::stable_sort(Names.begin(), Names.end(), LessIgnoringCase);
    // Then by number; the sort is stable, so names with the same number, and
    // the names without one, keep their alphabetical order.
    std::vector<int> Order(Names.size());
    std::iota(Order.begin(), Order.end(), 0);
    std::stable_sort(Order.begin(), Order.end(), [&Names](int Left, int Right) {
        return ComparePortNumbers(Names, Left, Right) < 0;
    });
    std::vector<std::string> Sorted;
    Sorted.reserve(Names.size());
    for (const int Index : Order) {
        Sorted.push_back(std::move(Names[static_cast<std::size_t>(Index)]));
    }
    Names = std::move(Sorted);
}

void GetCOMPortList(std::vector<std::string>& Target) {
    Target.clear();
    std::vector<std::string> Names = ListSystemCOMPorts();
    SortCOMPortNames(Names);
    Target = std::move(Names);
}
