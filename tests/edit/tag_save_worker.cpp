// Saves tags into one audio file over and over until it is killed, for the test that kills saves
// at random moments. Each save writes the tag set the file does not hold, so that every save
// changes the file. Prints "started" once and "saved" after each save.
// Usage: tag_save_worker <file> <cover> unnamed|named
#include "TagTestSupport.h"

#include <cstring>
#include <unistd.h>

namespace {

void say(const char *line)
{
    // Unbuffered, so that the test sees each line the moment it is written.
    if (::write(STDOUT_FILENO, line, std::strlen(line)) < 0)
        ::_exit(3);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4)
        return 2;
    const QString path = QString::fromUtf8(argv[1]);
    // The test's own cover bytes: a picture encoded here could differ in its metadata.
    const QByteArray cover = testsupport::readFile(QString::fromUtf8(argv[2]));
    CTagFileStream::setUnnamedCopiesForTesting(std::strcmp(argv[3], "named") != 0);
    say("started\n");
    for (;;) {
        const int next = tagtest::switchingTagsIn(path) == 0 ? 1 : 0;
        if (tagtest::writeSwitchingTags(path, next, cover) != 0) {
            say("failed\n");
            return 1;
        }
        say("saved\n");
    }
}
