#pragma once

#include <string>
#include <vector>

#include "engine/core/expected.h"

namespace tarnwick {

// The key material a gateway shares with the clients of one build.
struct GatewayKey {
  std::string aesKey;  // 32 characters
  std::string aesIv;   // 16 characters
};

// The value of the query parameter `name` in a request target ("/update_addr?data=...&"),
// percent-decoded; empty when there is none. Base64's "=" stays part of the value.
std::string QueryValue(const std::string& target, const std::string& name);

// The plain parameters of a gateway request from its decoded "data" value (Base64 cipher text, in
// which a space stands for "+"): an Error when it does not decrypt, or when "locale", "device",
// "platform" or "country_id" is missing.
engine::Expected<std::string> ReadGatewayParameters(const std::string& data, const GatewayKey& key);

// The gateway's answer naming the content servers: the encrypted server list, Base64, wrapped in
// one character at each end.
std::string GatewayAnswer(const std::vector<std::string>& contentServers, const GatewayKey& key);

}  // namespace tarnwick
