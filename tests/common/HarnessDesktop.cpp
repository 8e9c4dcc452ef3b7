// The harness runs several private desktops side by side (tests/harness/run-in-harness.sh), and
// ctest hands every display or sound test one of them as a resource group. This moves the test
// program onto its desktop before main() runs, so Qt, xdotool, the sound server's clients and the
// programs the test starts all see the same one. Plain C++ only: it runs before Qt is set up.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// ctest writes the group as "id:<id>,slots:<n>".
std::string desktopId(const char *group)
{
    const std::string text(group);
    const std::string::size_type start = text.find("id:");
    if (start == std::string::npos)
        return std::string();
    const std::string::size_type end = text.find(',', start);
    return text.substr(start + 3, end == std::string::npos ? std::string::npos : end - start - 3);
}

struct TakeHarnessDesktop {
    TakeHarnessDesktop()
    {
        const char *group = std::getenv("CTEST_RESOURCE_GROUP_0_DESKTOPS");
        const char *state = std::getenv("VIDORRA_HARNESS_STATE");
        if (!group || !state)
            return;
        const std::string path = std::string(state) + "/desktop-" + desktopId(group) + ".env";
        std::ifstream file(path);
        if (!file) {
            // Two tests would share a desktop and see each other's windows: say so loudly.
            std::fprintf(stderr, "harness desktop %s not found (%s); staying on the first one\n", group, path.c_str());
            return;
        }
        std::string line;
        while (std::getline(file, line)) {
            const std::string::size_type equals = line.find('=');
            if (equals != std::string::npos && equals > 0)
                setenv(line.substr(0, equals).c_str(), line.substr(equals + 1).c_str(), 1);
        }
    }
};

const TakeHarnessDesktop takeHarnessDesktop;

} // namespace
