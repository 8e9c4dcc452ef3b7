// The ID3v1 genre list with the Winamp extensions, and the number references of ID3v2 genres.
#pragma once

#include <string>

constexpr int kId3GenreCount = 148;
extern const char *const id3GenreNames[kId3GenreCount];

// The position of the name in the genre list, compared case-insensitively; -1 when absent.
int findGenreIndex(const std::u16string &text);

// Replaces "(n)" by the name of genre n, "(RX)" by "Remix", "(CR)" by "Cover" and "((" by "(";
// each inserted name is set off by blanks, and a blank left at the end is removed.
std::u16string expandGenreReferences(const std::u16string &text);
