// The administrator word: a build-time setting (the DS_ADMIN_WORD option of
// the build, lower-case letters, "qurvo" by default). Only AdminWord.cpp is
// built with it, so that another word rebuilds one file.
#pragma once

#include <string>

const std::string& AdminWord();
