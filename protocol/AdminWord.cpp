/*
 * Holds the build's word as one string, constructed on the first call.
 */
#include "protocol/AdminWord.h"

const std::string& AdminWord() {
    static const std::string Word = DS_ADMIN_WORD;
    return Word;
}
