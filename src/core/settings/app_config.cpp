/*
 * Fills in the configuration from the build, the current deployment and the JSON writer.
 */
#include "core/settings/app_config.h"

#include "core/records/json.h"
#include "core/settings/deployment.h"

namespace Corvendale {

// The macro must expand to an enumerator's bare name; any other fails to compile.
PeerDiscoveryMethod CompiledInDiscoveryMethod() { return PeerDiscoveryMethod::ORVANE_DISCOVERY_METHOD; }

std::string AppConfig::BackendApiURL() const { return Deployment::Current().backendHost; }

std::string AppConfig::ToIndentedJson() const { return IndentedJson(ToJson(*this)); }

}  // namespace Corvendale
