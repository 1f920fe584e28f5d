// What a request puts on the wire and what it reads back from a well-behaved server.
#include "engine/web/web_request.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/files.h"
#include "testing/raw_http_listener.h"
#include "testing/web_test_fixture.h"

namespace engine {
namespace {

using Header = testing::RawHttpListener::Header;
using Headers = std::vector<Header>;
using testing::Bytes;
using testing::WebTest;

// zlib's window bits choose the wrapping: 15 + 16 gzip, 15 zlib, -15 none (raw deflate).
std::string Compress(const std::string& text, int windowBits) {
  // The zeroed structure matters: deflateInit2 reads its allocator fields, and null there makes
  // zlib use its own.
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
  // Asked only after deflateInit2, since the bound depends on the wrapping chosen there. With room
  // for the worst case, the single deflate call with Z_FINISH can write the whole stream.
  std::string packed(deflateBound(&stream, text.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(packed.data());
  stream.avail_out = static_cast<uInt>(packed.size());
  deflate(&stream, Z_FINISH);
  // Cuts the worst-case buffer down to the bytes written. The tests that drop the trailer or
  // append a tail count from this end, so no spare zeros may remain.
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  return packed;
}

std::string Gzip(const std::string& text) { return Compress(text, 15 + 16); }

class WireTest : public WebTest {
 protected:
  // Sends the request to the raw listener and gives the headers it received.
  Headers SendAndCapture(const std::shared_ptr<WebRequest>& request) {
    // The checks here are EXPECT because ASSERT cannot be used in a function that returns a value.
    // A failed request therefore still goes on to read the last capture. Taking the last one lets
    // a test call this several times.
    request->Send();
    EXPECT_TRUE(StepUntilDone(request));
    EXPECT_EQ(request->Result(), WebRequestResult::Success) << request->Error();
    return listener.Captures().back().headers;
  }

  // The port is known only at run time, so the expected field is built from the listener. The
  // expected lists put it first, because Host leads the fields on the wire.
  Header Host() const { return {"Host", "127.0.0.1:" + std::to_string(listener.Port())}; }

  testing::RawHttpListener listener;
};

TEST_F(WireTest, HeadersGoOutExactlyAsGivenInTheirOrderWithNothingAdded) {
  auto request = WebRequest::Get(listener.Url("/gateway?zone=7"));
  request->SetRequestHeader("X-Token", "first");
  request->SetRequestHeader("Accept-Encoding", "gzip");
  request->SetRequestHeader("User-Agent", "tarnwick/1.0");
  request->SetRequestHeader("x-token", "replaced");  // the same field, kept in its place
  // libcurl takes a field given as "Name:" with nothing after it as an order to leave that field
  // out, so an empty value needs its own form to reach the wire.
  request->SetRequestHeader("X-Empty", "");
  Headers headers = SendAndCapture(request);
  EXPECT_EQ(listener.RequestLine(), "GET /gateway?zone=7 HTTP/1.1");
  // Comparing the whole list checks order, spelling and absence at once: a default field such as
  // Accept would make it longer. X-Token keeps its first place and first spelling but carries the
  // later value.
  EXPECT_EQ(headers, (Headers{Host(),
                              {"X-Token", "replaced"},
                              {"Accept-Encoding", "gzip"},
                              {"User-Agent", "tarnwick/1.0"},
                              {"X-Empty", ""}}));
}

TEST_F(WireTest, BodiesAddOnlyTheirTypeAndLength) {
  // Large enough that libcurl would otherwise ask for "Expect: 100-continue".
  const std::vector<std::uint8_t> large(1'500'000, 'x');
  // Each case lists its fields without Host, which the loop puts in front. The expected order is
  // the caller's fields, then the body's type, then the length.
  struct Case {
    const char* what;
    std::function<std::shared_ptr<WebRequest>()> make;
    std::string requestLine;
    Headers headers;
  };
  const Case cases[] = {
      {"large raw POST",
       [&] {
         auto request =
             WebRequest::WithBody(listener.Url("/bulk"), "POST", large, "application/octet-stream");
         request->SetRequestHeader("X-Sign", "abc");
         return request;
       },
       "POST /bulk HTTP/1.1",
       {{"X-Sign", "abc"},
        {"Content-Type", "application/octet-stream"},
        {"Content-Length", "1500000"}}},
      {"PUT whose caller names the type",
       [&] {
         auto request = WebRequest::Put(listener.Url("/doc"), Bytes("{}"), "application/json");
         // The caller's type takes the place of the "application/json" given with the body, so
         // only one Content-Type goes out. It stays where the caller set it, before X-After, and
         // the two bytes of "{}" give the length 2.
         request->SetRequestHeader("Content-Type", "text/plain");
         request->SetRequestHeader("X-After", "1");
         return request;
       },
       "PUT /doc HTTP/1.1",
       {{"Content-Type", "text/plain"}, {"X-After", "1"}, {"Content-Length", "2"}}},
      {"any other method, as given",
       [&] {
         return WebRequest::WithBody(listener.Url("/unit/7"), "PATCH", Bytes("x"), "text/plain");
       },
       "PATCH /unit/7 HTTP/1.1",
       {{"Content-Type", "text/plain"}, {"Content-Length", "1"}}},
      {"POST without a body",
       [&] { return WebRequest::Create(listener.Url("/ping"), "POST"); },
       "POST /ping HTTP/1.1",
       {{"Content-Length", "0"}}},
  };
  // Requests are made and sent one at a time, so the last capture belongs to the case being
  // checked.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Headers expected{Host()};
    expected.insert(expected.end(), c.headers.begin(), c.headers.end());
    EXPECT_EQ(SendAndCapture(c.make()), expected);
    EXPECT_EQ(listener.Captures().back().requestLine, c.requestLine);
  }
  // The first capture is the large POST, so that case must stay first in the table. All 1,500,000
  // bytes have to arrive, not just the header that announces them.
  EXPECT_EQ(listener.Captures().front().body.size(), large.size());
}

TEST_F(WireTest, AHeaderThatIsNotOneLineIsRefusedLoggedAndNotSent) {
  auto request = WebRequest::Get(listener.Url("/"));
  // A line break inside a name or value would end the field early and turn the rest into a field
  // of its own. A bare "\n" counts as well as "\r\n". An empty name, or a colon within it, would
  // move the border between name and value.
  const std::pair<std::string, std::string> refused[] = {
      {"X-Bad\r\nInjected", "1"}, {"X-Bad", "1\r\nInjected: yes"}, {"X-Bad", "1\nInjected: yes"},
      {"", "empty name"},         {"X:Bad", "colon in the name"},
  };
  for (const auto& [name, value] : refused) {
    EXPECT_FALSE(request->SetRequestHeader(name, value)) << name;
  }
  // One error is logged for each refusal, five in all. A refusal leaves the request usable: the
  // good field set next is accepted and sent alone.
  EXPECT_EQ(world.Messages(LogType::Error).size(), std::size(refused));
  EXPECT_TRUE(request->SetRequestHeader("X-Good", "1"));
  EXPECT_EQ(SendAndCapture(request), (Headers{Host(), {"X-Good", "1"}}));
  // The raw bytes are searched too, so that a refused text would be found even outside the parsed
  // fields.
  EXPECT_THAT(listener.Raw(), ::testing::Not(::testing::HasSubstr("Injected")));
}

TEST_F(WebTest, AGzipAnswerIsDecodedOnlyWhenTheCallerAskedForGzip) {
  const std::string text(5000, 'z');
  // An octet-stream type keeps the server from compressing the answer a second time.
  server.Get("/packed", [&](const auto&, auto& response) {
    response.set_header("Content-Encoding", "gzip");
    response.set_content(Gzip(text), "application/octet-stream");
  });
  // The server gives the same packed answer in both rounds, and only the request's own
  // Accept-Encoding differs. Without it the Content-Encoding of the answer is left to the caller,
  // who receives the packed bytes.
  for (bool asked : {true, false}) {
    auto request = WebRequest::Get(server.Url("/packed"));
    if (asked) request->SetRequestHeader("Accept-Encoding", "gzip");
    request->Send();
    ASSERT_TRUE(StepUntilDone(request));
    EXPECT_EQ(request->Result(), WebRequestResult::Success) << request->Error();
    // Packing the text again gives a fair comparison because zlib yields the same bytes for the
    // same input and settings.
    EXPECT_EQ(request->DownloadHandlerAs<MemoryDownloadHandler>()->Text(),
              asked ? text : Gzip(text));
  }
}

// The transfer itself completes here, and it is the decoding that fails. The result must therefore
// be a processing error, with a message, and not a connection error.
TEST_F(WebTest, AnAnswerThatIsNotTheGzipItClaimsIsADataProcessingError) {
  server.Get("/broken", [](const auto&, auto& response) {
    response.set_header("Content-Encoding", "gzip");
    response.set_content("plainly not gzip", "application/octet-stream");
  });
  auto request = WebRequest::Get(server.Url("/broken"));
  request->SetRequestHeader("Accept-Encoding", "gzip");
  request->Send();
  ASSERT_TRUE(StepUntilDone(request));
  EXPECT_EQ(request->Result(), WebRequestResult::DataProcessingError);
  EXPECT_FALSE(request->Error().empty());
}

TEST_F(WireTest, AnEncodedAnswerSucceedsOnlyWhenItsStreamIsWhole) {
  // The text has 11 + 4000 + 4 = 4015 characters, with a distinct start and end, so a piece lost
  // at either side shows in the comparison.
  const std::string text = "level data " + std::string(4000, 'q') + " end";
  const std::string gzip = Gzip(text);
  struct Case {
    const char* what;
    std::string encoding;
    std::string body;
    bool withLength;  // else the closed connection ends the body
    WebRequestResult result;
  };
  // A cut body whose length matches is a complete transfer, so only the decoder can tell that it
  // is short. The last 8 bytes of a gzip stream hold its checksum and size: without them all the
  // text may have been unpacked, yet the answer must still fail. "deflate" is accepted with and
  // without the zlib wrapping, since servers send both.
  const Case cases[] = {
      {"gzip", "gzip", gzip, true, WebRequestResult::Success},
      {"gzip ended by the connection", "gzip", gzip, false, WebRequestResult::Success},
      {"x-gzip", "x-gzip", gzip, true, WebRequestResult::Success},
      {"zlib deflate", "deflate", Compress(text, 15), true, WebRequestResult::Success},
      {"raw deflate", "deflate", Compress(text, -15), true, WebRequestResult::Success},
      {"identity", "identity", text, true, WebRequestResult::Success},
      {"gzip cut in half, with a length to match", "gzip", gzip.substr(0, gzip.size() / 2), true,
       WebRequestResult::DataProcessingError},
      {"gzip cut in half by the connection", "gzip", gzip.substr(0, gzip.size() / 2), false,
       WebRequestResult::DataProcessingError},
      {"gzip without its trailer", "gzip", gzip.substr(0, gzip.size() - 8), true,
       WebRequestResult::DataProcessingError},
      {"gzip followed by other bytes", "gzip", gzip + "tail", true,
       WebRequestResult::DataProcessingError},
      {"a coding that was not asked for", "compress", "\x1f\x9d\x90", true,
       WebRequestResult::DataProcessingError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Content-Length counts the encoded bytes as sent, not the unpacked text. When it is left out,
    // HTTP/1.1 lets the closing connection mark the end, so a cut there looks like a normal finish
    // to the transfer.
    listener.SetResponse(
        "HTTP/1.1 200 OK\r\nContent-Encoding: " + c.encoding + "\r\n" +
        (c.withLength ? "Content-Length: " + std::to_string(c.body.size()) + "\r\n" : "") +
        "Connection: close\r\n\r\n" + c.body);
    auto request = WebRequest::Get(listener.Url("/packed"));
    request->SetRequestHeader("Accept-Encoding", "gzip, deflate");
    request->Send();
    ASSERT_TRUE(StepUntilDone(request));
    EXPECT_EQ(request->Result(), c.result) << request->Error();
    if (c.result == WebRequestResult::Success) {
      EXPECT_EQ(request->DownloadHandlerAs<MemoryDownloadHandler>()->Text(), text);
    } else {
      EXPECT_FALSE(request->Error().empty());
    }
  }
}

TEST_F(WebTest, EachMethodReachesTheServerWithItsBody) {
  // The answer joins three parts with two spaces. A GET has neither body nor type, so its answer
  // is "GET" followed by both spaces.
  auto echo = [](const auto& request, auto& response) {
    response.set_content(
        request.method + " " + request.body + " " + request.get_header_value("Content-Type"),
        "text/plain");
  };
  server.Get("/echo", echo);
  server.Post("/echo", echo);
  server.Put("/echo", echo);
  struct Case {
    std::shared_ptr<WebRequest> request;
    std::string method;
    std::string answer;  // empty for HEAD, which has no body
    std::int64_t uploaded;
  };
  const std::string url = server.Url("/echo");
  const Case cases[] = {
      {WebRequest::Get(url), "GET", "GET  ", 0},
      {WebRequest::WithBody(url, "POST", Bytes("a=1"), "application/x-www-form-urlencoded"), "POST",
       "POST a=1 application/x-www-form-urlencoded", 3},
      {WebRequest::Put(url, Bytes("{\"level\":3}"), "application/json"), "PUT",
       "PUT {\"level\":3} application/json", 11},
      {WebRequest::Head(url), "HEAD", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    c.request->Send();
    ASSERT_TRUE(StepUntilDone(c.request));
    EXPECT_EQ(c.request->Result(), WebRequestResult::Success) << c.request->Error();
    EXPECT_EQ(c.request->ResponseCode(), 200);
    EXPECT_EQ(server.LastRequest("/echo")->method, c.method);
    // The text is compared only when the request has a memory handler, so a case without one skips
    // this check instead of failing on a null pointer.
    if (auto* memory = c.request->DownloadHandlerAs<MemoryDownloadHandler>()) {
      EXPECT_EQ(memory->Text(), c.answer);
    }
    // The count covers the body alone, not the header: "a=1" is 3 bytes and the JSON text 11.
    // Progress is 1 even for GET and HEAD, where nothing was there to upload.
    EXPECT_EQ(c.request->UploadedBytes(), c.uploaded);
    EXPECT_EQ(c.request->UploadProgress(), 1.0f);
  }
  // HEAD is answered by the GET handler without a body.
  EXPECT_EQ(cases[3].request->GetResponseHeader("Content-Length"), "6");  // "HEAD  "
  // The announced length describes what GET would have sent, so it must not be counted as
  // received.
  EXPECT_EQ(cases[3].request->DownloadedBytes(), 0);
}

TEST_F(WebTest, MultipartSectionsArriveWithTheirNamesFileNameAndType) {
  server.Post("/avatar",
              [](const auto&, auto& response) { response.set_content("ok", "text/plain"); });
  // The zero byte and 0xff are there to catch a body handled as text: cut at the first NUL, only
  // four of the eight bytes would arrive.
  const std::vector<std::uint8_t> picture = {0x89, 'P', 'N', 'G', 0, 1, 2, 0xff};
  auto request = WebRequest::Post(server.Url("/avatar"),
                                  {MultipartSection::File("avatar", picture, "me.png", "image/png"),
                                   MultipartSection::Data("user", "42")});
  request->Send();
  ASSERT_TRUE(StepUntilDone(request));
  ASSERT_EQ(request->Result(), WebRequestResult::Success) << request->Error();
  auto seen = server.LastRequest("/avatar");
  // Stops the test when no request was seen or it was not multipart, since the lines below read
  // through the pointer.
  ASSERT_TRUE(seen && seen->is_multipart_form_data());
  httplib::MultipartFormData avatar = seen->get_file_value("avatar");
  EXPECT_EQ(avatar.filename, "me.png");
  EXPECT_EQ(avatar.content_type, "image/png");
  EXPECT_EQ(avatar.content, std::string(picture.begin(), picture.end()));
  httplib::MultipartFormData user = seen->get_file_value("user");
  EXPECT_EQ(user.content, "42");
  EXPECT_EQ(user.filename, "");
}

TEST_F(WebTest, ResponseHeadersAreFoundWhateverTheirCaseAndTheLastOneWins) {
  server.Get("/headers", [](const auto&, auto& response) {
    response.set_header("X-Shard", "eu-1");
    // The repeated name separates two rules: a lookup by name gives the last value, while the full
    // list keeps both.
    response.set_header("X-Dup", "first");
    response.set_header("X-Dup", "second");
    response.set_content("", "text/plain");
  });
  auto request = WebRequest::Get(server.Url("/headers"));
  request->Send();
  ASSERT_TRUE(StepUntilDone(request));
  EXPECT_EQ(request->GetResponseHeader("x-shard"), "eu-1");
  EXPECT_EQ(request->GetResponseHeader("X-SHARD"), "eu-1");
  EXPECT_EQ(request->GetResponseHeader("x-dup"), "second");
  // A field that is absent gives nullopt, which a caller can tell from a field present with an
  // empty value.
  EXPECT_EQ(request->GetResponseHeader("X-Missing"), std::nullopt);
  // A superset is asked for because the server adds fields of its own.
  EXPECT_THAT(request->ResponseHeaders(), ::testing::IsSupersetOf({HttpHeader{"X-Dup", "first"},
                                                                   HttpHeader{"X-Dup", "second"}}));
}

TEST_F(WebTest, RedirectsAreFollowedToHttpButNeverToAFile) {
  // The file really exists, so the refusal below cannot come from a path that leads nowhere.
  const std::filesystem::path secret = world.Root() / "secret.txt";
  testing::WriteText(secret, "secret");
  server.Get("/old", [](const auto&, auto& response) { response.set_redirect("/new"); });
  server.ServeText("/new", "moved here");
  server.Get("/sneaky", [&](const auto&, auto& response) {
    response.set_redirect("file://" + secret.string());
  });

  auto moved = WebRequest::Get(server.Url("/old"));
  moved->Send();
  ASSERT_TRUE(StepUntilDone(moved));
  EXPECT_EQ(moved->Result(), WebRequestResult::Success) << moved->Error();
  EXPECT_EQ(moved->DownloadHandlerAs<MemoryDownloadHandler>()->Text(), "moved here");
  EXPECT_EQ(moved->GetResponseHeader("Location"), std::nullopt);  // the final answer's headers
  EXPECT_EQ(server.RequestCount("/new"), 1);

  auto sneaky = WebRequest::Get(server.Url("/sneaky"));
  sneaky->Send();
  ASSERT_TRUE(StepUntilDone(sneaky));
  // A redirect to a scheme that may not be followed ends the request as a connection error,
  // although the server did answer.
  EXPECT_EQ(sneaky->Result(), WebRequestResult::ConnectionError);
  EXPECT_EQ(sneaky->DownloadHandlerAs<MemoryDownloadHandler>()->Text().find("secret"),
            std::string::npos);
  // The redirect that was not followed is the last answer, so its fields are the request's.
  EXPECT_EQ(sneaky->ResponseCode(), 302);
  EXPECT_EQ(sneaky->GetResponseHeader("Location"), "file://" + secret.string());
}

TEST_F(WebTest, AFollowedRedirectsFieldsNeverShowWhileTheNextAnswerIsAwaited) {
  // The redirect carries a body of 17 bytes, so that counting it by mistake would show in the byte
  // count and progress below.
  server.Get("/hop", [](const auto&, auto& response) {
    response.set_redirect("/landing");
    response.set_content("moved to /landing", "text/plain");
  });
  server.Get("/landing", [this](const auto&, auto& response) {
    server.Hold();
    response.set_content("landed", "text/plain");
  });
  auto request = WebRequest::Get(server.Url("/hop"));
  request->Send();
  // The client asks for the landing only once it has read the whole redirect.
  ASSERT_TRUE(world.StepUntil([&] { return server.RequestCount("/landing") == 1; }));
  // At this point the redirect has been read and the landing's answer has not come. Fields, bytes
  // and progress must all look as if nothing had arrived, or a caller polling the request would
  // take the hop for the answer.
  EXPECT_EQ(request->ResponseHeaders(), HttpHeaders{});
  EXPECT_EQ(request->DownloadedBytes(), 0);
  EXPECT_EQ(request->DownloadProgress(), 0.0f);
  server.Release();
  ASSERT_TRUE(StepUntilDone(request));
  EXPECT_EQ(request->Result(), WebRequestResult::Success) << request->Error();
  EXPECT_EQ(request->GetResponseHeader("Location"), std::nullopt);
  // 6 is the length of "landed"; the redirect's own length would be 17.
  EXPECT_EQ(request->GetResponseHeader("Content-Length"), "6");
  EXPECT_EQ(request->DownloadHandlerAs<MemoryDownloadHandler>()->Text(), "landed");
}

TEST_F(WebTest, ARequestIsSentOnlyOnce) {
  server.ServeText("/once", "1");
  auto request = WebRequest::Get(server.Url("/once"));
  request->Send();
  // The second call throws at once and leaves the first send undisturbed: the request still
  // finishes, and the server sees it once.
  EXPECT_THROW(request->Send(), std::logic_error);
  ASSERT_TRUE(StepUntilDone(request));
  EXPECT_EQ(server.RequestCount("/once"), 1);
}

}  // namespace
}  // namespace engine
