/*
 * Handles both directions of the gateway exchange, which share one key and IV. QueryValue takes
 * the cipher text from the request target, ReadGatewayParameters decrypts and checks it, and
 * GatewayAnswer encrypts the list of servers. Nothing is kept between calls.
 */
#include "app/dev_server_gateway.h"

#include <exception>
#include <set>
#include <sstream>

#include "engine/core/json.h"
#include "shell/content/aes.h"

namespace tarnwick {

namespace {

// The names of a "name=value&name=value&" text.
std::set<std::string> ParameterNames(const std::string& text) {
  // A closing '&' adds no empty name, since getline finds nothing after it.
  std::set<std::string> names;
  std::istringstream pairs(text);
  std::string pair;
  while (std::getline(pairs, pair, '&')) names.insert(pair.substr(0, pair.find('=')));
  return names;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecoded(const std::string& text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so the '%' of "50%" stays as it is. "%2B" gives 2 * 16
    // + 11 = 43, a '+'.
    const int high = i + 2 < text.size() && text[i] == '%' ? HexDigit(text[i + 1]) : -1;
    const int low = high >= 0 ? HexDigit(text[i + 2]) : -1;
    if (low >= 0) {
      decoded += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

}  // namespace

std::string QueryValue(const std::string& target, const std::string& name) {
  const std::size_t question = target.find('?');
  if (question == std::string::npos) return {};
  std::istringstream pairs(target.substr(question + 1));
  std::string pair;
  while (std::getline(pairs, pair, '&')) {
    const std::size_t equals = pair.find('=');
    // The whole name must match, so "database=1" is no answer for "data". The first match wins.
    if (equals != std::string::npos && pair.substr(0, equals) == name) {
      return PercentDecoded(pair.substr(equals + 1));
    }
  }
  return {};
}

engine::Expected<std::string> ReadGatewayParameters(const std::string& data,
                                                    const GatewayKey& key) {
  if (data.empty()) return engine::Failure("no \"data\" parameter");
  std::string plain;
  try {
    plain = Common::Utils::AES::Decrypt(data, key.aesKey, "", key.aesIv);
  } catch (const std::exception& error) {
    return engine::Failure(std::string("\"data\" does not decrypt: ") + error.what());
  }
  // Only the names are checked; "locale=" with an empty value passes.
  const std::set<std::string> names = ParameterNames(plain);
  for (const char* needed : {"locale", "device", "platform", "country_id"}) {
    if (!names.count(needed)) {
      return engine::Failure("the parameters '" + plain + "' lack \"" + needed + "\"");
    }
  }
  return plain;
}

std::string GatewayAnswer(const std::vector<std::string>& contentServers, const GatewayKey& key) {
  // With no servers, "update_server" is empty text and "update_servers" an empty array.
  engine::Json list = {
      {"update_server", contentServers.empty() ? "" : contentServers.front()},
      {"version", ""},
      {"update_servers", contentServers},
  };
  // Base64 has no quote or backslash, so the quoted body is also a valid JSON string.
  return "\"" + Common::Utils::AES::Encrypt(list.dump(), key.aesKey, "", key.aesIv) + "\"";
}

}  // namespace tarnwick
