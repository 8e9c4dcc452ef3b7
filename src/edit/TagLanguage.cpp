/*
 * Maps two-letter language codes to the three-letter codes stored in tags. A code first has to be
 * in the list of known languages, then a small table of fixed codes is asked, and last a map read
 * from the system's iso-codes file. The locale lookup cuts the language out of an environment
 * variable and sends it through the same path. The map is the one piece of shared state; it is
 * filled on first use and not changed afterwards.
 */
#include "edit/TagLanguage.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

// The languages the tag writer knows, by ISO 639-1 code.
const char *const kKnownCodes[] = {
    "aa",
    "ab",
    "af",
    "sq",
    "am",
    "ar",
    "hy",
    "as",
    "ae",
    "ay",
    "az",
    "ba",
    "eu",
    "be",
    "bn",
    "bh",
    "bi",
    "bs",
    "br",
    "bg",
    "my",
    "ca",
    "ch",
    "ce",
    "zh",
    "cu",
    "cv",
    "kw",
    "co",
    "cs",
    "da",
    "nl",
    "dz",
    "en",
    "eo",
    "et",
    "fo",
    "fj",
    "fi",
    "fr",
    "fy",
    "ka",
    "de",
    "gd",
    "ga",
    "gl",
    "gv",
    "el",
    "gn",
    "gu",
    "he",
    "hz",
    "hi",
    "ho",
    "hu",
    "is",
    "iu",
    "ie",
    "ia",
    "id",
    "ik",
    "it",
    "jv",
    "ja",
    "kl",
    "kn",
    "ks",
    "kk",
    "km",
    "ki",
    "rw",
    "ky",
    "kv",
    "ko",
    "kj",
    "ku",
    "lo",
    "la",
    "lv",
    "ln",
    "lt",
    "lb",
    "mk",
    "mh",
    "ml",
    "mi",
    "mr",
    "ms",
    "mg",
    "mt",
    "mo",
    "mn",
    "na",
    "nv",
    "nr",
    "nd",
    "ng",
    "ne",
    "no",
    "nn",
    "nb",
    "ny",
    "oc",
    "or",
    "om",
    "od",
    "os",
    "pa",
    "fa",
    "pi",
    "pl",
    "pt",
    "ps",
    "qu",
    "rm",
    "ro",
    "rn",
    "ru",
    "sg",
    "sa",
    "sr",
    "hr",
    "si",
    "sk",
    "sl",
    "se",
    "sm",
    "sn",
    "sd",
    "so",
    "st",
    "es",
    "sc",
    "ss",
    "su",
    "sw",
    "sv",
    "ty",
    "ta",
    "tt",
    "te",
    "tg",
    "tl",
    "th",
    "bo",
    "ti",
    "to",
    "tn",
    "ts",
    "tr",
    "tk",
    "tw",
    "ug",
    "uk",
    "ur",
    "uz",
    "vi",
    "vo",
    "cy",
    "wo",
    "xh",
    "yi",
    "yo",
    "za",
    "zu",
};

// Codes this writer has always used where the current standard differs or no longer lists them.
const std::map<std::string, std::string> kFixedCodes
    = { { "el", "ell" }, { "sr", "scc" }, { "hr", "scr" }, { "mo", "mol" } };

const char *const kIsoCodesFile = "/usr/share/iso-codes/json/iso_639-2.json";

// ISO 639-1 to 639-2/B (or 639-2 where both agree) from the system's iso-codes data.
const std::map<std::string, std::string> &bibliographicCodes()
{
    // Initialised once, even when several threads arrive together. If the file cannot be opened,
    // the empty map stays for the life of the process, and then just the fixed codes give a
    // result.
    static const std::map<std::string, std::string> codes = [] {
        std::map<std::string, std::string> result;
        QFile file(QString::fromLatin1(kIsoCodesFile));
        if (!file.open(QIODevice::ReadOnly))
            return result;
        const QJsonArray entries = QJsonDocument::fromJson(file.readAll()).object().value("639-2").toArray();
        for (const QJsonValue &value : entries) {
            const QJsonObject entry = value.toObject();
            const QString alpha2 = entry.value("alpha_2").toString();
            if (alpha2.isEmpty())
                continue;
            // German carries both codes, "deu" and the bibliographic "ger", and the latter is
            // taken. English has no separate bibliographic code, so its alpha_3 "eng" is used.
            const QString code = entry.contains("bibliographic") ? entry.value("bibliographic").toString()
                                                                 : entry.value("alpha_3").toString();
            result[alpha2.toStdString()] = code.toStdString();
        }
        return result;
    }();
    return codes;
}

} // namespace

std::string commentLanguageForCode(const std::string &iso639_1)
{
    std::string code;
    // The cast matters because tolower is undefined for negative values, which a plain char can
    // hold.
    for (char c : iso639_1)
        code += char(std::tolower(static_cast<unsigned char>(c)));
    bool known = false;
    for (const char *entry : kKnownCodes)
        known = known || code == entry;
    // This gate comes before both tables, so a code added to kFixedCodes has no effect unless
    // kKnownCodes lists it too.
    if (!known)
        return std::string();
    // Asked before the system data, so these codes win over what the file says and work without
    // it.
    const auto fixed = kFixedCodes.find(code);
    if (fixed != kFixedCodes.end())
        return fixed->second;
    const auto &codes = bibliographicCodes();
    const auto found = codes.find(code);
    return found == codes.end() ? std::string() : found->second;
}

// The variables are tried in the order POSIX gives them for messages. The first one that is not
// empty decides, even if its language turns out unknown; later ones are not tried then.
std::string defaultCommentLanguage()
{
    for (const char *variable : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        // Qt's reading holds the lock its own setters take, so another thread's qputenv cannot
        // pull the string away.
        const QByteArray value = qgetenv(variable);
        if (value.isEmpty())
            continue;
        // Cuts off territory, character set and modifier: "de_AT.UTF-8" leaves "de", and "C.UTF-8"
        // leaves "C", which is not a known language and gives the empty result.
        const size_t length = std::strcspn(value.constData(), "_.@");
        return commentLanguageForCode(std::string(value.constData(), length));
    }
    return std::string();
}
