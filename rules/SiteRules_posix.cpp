// The site's rules on Linux: in /etc, where an administrator keeps a
// program's configuration, apart from the package's files in /usr.
#include "rules/SiteRules.h"

std::string SiteRulesFile() {
    return "/etc/detector-setup/settings.ini";
}
