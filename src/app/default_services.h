#pragma once

namespace Corvendale {
class ServiceBuilder;
struct AppConfig;
struct UserData;
}  // namespace Corvendale

namespace Corvendale::App {

// Creates every long-lived service and registers it. The facade is not set yet, so no constructor may use it.
void AddDefaultServices(ServiceBuilder& builder, const AppConfig& config, const UserData& userData);

}  // namespace Corvendale::App
