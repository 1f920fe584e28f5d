// The local dev server: tarnwick-devserver [--cdn DIR] [--settings FILE] [--port N] ...
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/dev_server.h"
#include "engine/core/file_io.h"
#include "engine/core/json.h"
#include "shell/content/aes.h"

namespace {

// Turns the command line into DevServerOptions, starts a DevServer with them and keeps it serving
// until a stop signal arrives. Parsing fills a CommandLine; Complete then reads the key file and
// the injected failures, which the parser handles only as text. Problems found up to that point
// exit with the bad-arguments status, while a server that cannot start exits with this one. The
// stop signals must be blocked before the server is created, and the main thread then does nothing
// but wait for them.
constexpr int kCannotServe = 1;

// The gateway's key material from a build-settings file; an Error naming what is wrong, never a
// value.
engine::Expected<tarnwick::GatewayKey> ReadGatewayKey(const std::string& settingsFile) {
  auto text = engine::ReadWholeFile(settingsFile);
  if (!text) return text.error();
  // The last argument turns exceptions off, so broken JSON gives a discarded value instead of
  // throwing. That is not an object either, so the next line reports it in the same way as a file
  // holding, say, an array.
  const engine::Json settings = engine::Json::parse(*text, nullptr, false);
  if (!settings.is_object()) return engine::Failure(settingsFile + " is not a JSON object");
  tarnwick::GatewayKey key;
  // Pairs each setting's name with the field it fills, so that one loop can check and copy both.
  const std::pair<const char*, std::string*> wanted[] = {{"aesKey", &key.aesKey},
                                                         {"aesIv", &key.aesIv}};
  for (const auto& [name, value] : wanted) {
    const auto found = settings.find(name);
    // A number or null is refused just like a missing entry, since get<std::string> would throw on
    // it.
    if (found == settings.end() || !found->is_string()) {
      return engine::Failure(settingsFile + " has no text \"" + name + "\"");
    }
    *value = found->get<std::string>();
  }
  using Common::Utils::AES;
  // A wrong length is reported before the server starts. The message gives only the length wanted
  // and leaves out the text found, as promised above.
  if (key.aesKey.size() != AES::kDefaultKeyLength) {
    return engine::Failure("\"aesKey\" must have " + std::to_string(AES::kDefaultKeyLength) +
                           " characters");
  }
  if (key.aesIv.size() != AES::kDefaultIvLength) {
    return engine::Failure("\"aesIv\" must have " + std::to_string(AES::kDefaultIvLength) +
                           " characters");
  }
  return key;
}

// Holds what the parser writes. The port, the content addresses and the empty-list flag go
// straight into options, while the other three fields stay raw text until Complete has dealt with
// them.
struct CommandLine {
  std::string contentRoot;
  std::string settingsFile;
  std::vector<std::string> failures;
  tarnwick::DevServerOptions options;
};

void AddOptions(CLI::App& app, CommandLine& line) {
  // The parser keeps references into line, which must therefore outlive parsing.
  app.add_option("--cdn", line.contentRoot,
                 "the content server's tree (OUT/cdn of tarnwick-pack): every file below it is "
                 "served under its path; without it there is no content role")
      ->check(CLI::ExistingDirectory);
  app.add_option("--settings", line.settingsFile,
                 "a build-settings.json whose \"aesKey\" and \"aesIv\" the gateway shares with "
                 "the client; without it there is no gateway role")
      ->check(CLI::ExistingFile);
  // With 0 the port is not known in advance, so a caller has to read it from the first line of
  // standard output.
  app.add_option("--port", line.options.port, "the port on 127.0.0.1; 0 takes a free one")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  app.add_option("--content-url", line.options.contentUrls,
                 "a content server address the gateway names (repeatable, in order); default "
                 "this server's own address");
  app.add_flag("--empty-server-list", line.options.emptyServerList,
               "the gateway answers an empty list of content servers");
  app.add_option("--fail", line.failures,
                 "PATH=MODE[:COUNT]: fail requests for PATH (such as /catalog_1000.hash or "
                 "/update_addr) with MODE 500 or 404 (that status), stall (no answer until the "
                 "server stops) or cut (the full Content-Length, half the body, then the "
                 "connection closed); COUNT limits it to the first COUNT requests (repeatable)");
  app.footer(
      "The first line of standard output is the server's address (http://127.0.0.1:PORT); each "
      "request follows as one line: METHOD TARGET -> OUTCOME. The gateway is \"/update_addr\": "
      "its \"data\" parameter must decrypt to \"locale\", \"device\", \"platform\" and "
      "\"country_id\". The content server also serves \"policy_1.html\" and \"policy_2.html\" "
      "of its own when the tree has none. It serves until SIGINT or SIGTERM.\n"
      "Exit status: 0 when stopped by a signal, 1 when it cannot listen on the port, 2 for bad "
      "arguments or unusable settings.\n");
}

// Fills the options the parser could not; an Error for an unusable value.
engine::Status Complete(CommandLine& line) {
  // Neither option is required by the parser, as each role works alone; only the absence of both
  // is an error.
  if (line.contentRoot.empty() && line.settingsFile.empty()) {
    return engine::Failure("give --cdn, --settings or both: without them nothing is served");
  }
  // Set only when given, so that an absent --cdn leaves the content role off. The gateway key
  // below works the same way.
  if (!line.contentRoot.empty()) line.options.contentRoot = line.contentRoot;
  if (!line.settingsFile.empty()) {
    auto key = ReadGatewayKey(line.settingsFile);
    if (!key) return key.error();
    line.options.gatewayKey = *key;
  }
  // Failures are passed on in the order given, and the first one that cannot be parsed ends the
  // start.
  for (const std::string& text : line.failures) {
    auto failure = tarnwick::ParseInjectedFailure(text);
    if (!failure) return failure.error();
    line.options.failures.push_back(*failure);
  }
  return {};
}

void PrintLine(const std::string& line) {
  std::printf("%s\n", line.c_str());
  // Standard output is fully buffered when it goes to a pipe or a file. Without the flush, a
  // program waiting for the address line could wait for as long as the server runs.
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app(
      "A local server playing the update gateway and the content server on 127.0.0.1, for tests "
      "and the demo.",
      "tarnwick-devserver");
  CommandLine line;
  AddOptions(app, line);
  if (auto status = tarnwick::ParseCommandLine(app, argc, argv)) return *status;
  // Must follow the parse, which fills line, and come before the server is built from
  // line.options.
  if (engine::Status complete = Complete(line); !complete) {
    std::fprintf(stderr, "tarnwick-devserver: %s\n", complete.error().message.c_str());
    return tarnwick::kBadArguments;
  }

  // The server's threads inherit the blocked signals, so only the wait below receives them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  tarnwick::DevServer server(line.options, PrintLine);
  if (engine::Status started = server.Start(); !started) {
    std::fprintf(stderr, "tarnwick-devserver: %s\n", started.error().message.c_str());
    return kCannotServe;
  }
  int received = 0;
  // A signal that arrived while the server was starting was blocked and is still pending, so it
  // ends this wait at once. Which of the two came makes no difference, and received goes unused.
  sigwait(&stopSignals, &received);
  // Reached only because the signals are blocked: their default action would end the process
  // before the server could stop in order.
  server.Stop();
  return 0;
}
