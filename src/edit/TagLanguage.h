// The language code written with ID3v2 comments and lyrics.
#pragma once

#include <string>

// The ISO 639-2 bibliographic code for an ISO 639-1 code, case-insensitive; empty when the code
// is not among the languages the tag writer knows.
std::string commentLanguageForCode(const std::string &iso639_1);

// The code for the language of the process's locale (LC_ALL, LC_MESSAGES, LANG); empty for
// none (the C locale, or an unknown language).
std::string defaultCommentLanguage();
