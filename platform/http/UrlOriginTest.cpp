#include "platform/http/UrlOrigin.h"

#include <gtest/gtest.h>

namespace platform::http {
namespace {

TEST(UrlOriginTest, SchemeHostAndPortWithTheSchemesDefault) {
  struct Case {
    const char* url;
    std::optional<UrlOrigin> origin;
  };
  const Case cases[] = {
      {"HTTPS://ABC.One.Example/rest/v1?x=1", UrlOrigin{"https", "abc.one.example", "443"}},
      {"http://abc.one.example", UrlOrigin{"http", "abc.one.example", "80"}},
      {"http://user:secret@127.0.0.1:54321/", UrlOrigin{"http", "127.0.0.1", "54321"}},
      {"http://[::1]:8080", UrlOrigin{"http", "[::1]", "8080"}},
      {"ftp://abc.one.example", std::nullopt},
      {"abc.one.example/path", std::nullopt},
      {"http://", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(httpOrigin(c.url), c.origin) << c.url;
}

}  // namespace
}  // namespace platform::http
