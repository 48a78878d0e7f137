/*
 * Tests the two readers of a page's call text: call_key, which takes the key from the leading
 * "key" member alone, and call_parts, which yields the command name and the arguments' JSON text.
 * The key cases feed deep or broken text after the key to show that the rest is never parsed. The
 * parts cases check that arguments pass on byte for byte, that a missing "args" becomes "{}", that
 * nesting is limited, and that malformed JSON is refused.
 */
#include "shell/bridge_message.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qb::shell {
namespace {

const std::string kKey = "0123456789abcdefghij";

// One call text and the key expected from it, or nullopt where none may be taken.
struct KeyCase {
  std::string text;
  std::optional<std::string> key;
};

class CallKey : public ::testing::TestWithParam<KeyCase> {};

// The key is read from the first member alone: whatever follows it is not
// looked at, however deep or broken it is.
TEST_P(CallKey, ComesFromTheFirstMemberAlone) { EXPECT_EQ(call_key(GetParam().text), GetParam().key); }

// A key that is not first, a number key, or a text that is not an object gives nullopt. The JSON
// escape is expected to come back as its two UTF-8 bytes. A key of kMaxCallText letters makes the
// whole text longer than kMaxCallText, so that case expects no key either.
INSTANTIATE_TEST_SUITE_P(
    Cases, CallKey,
    ::testing::Values(KeyCase{R"({"key":")" + kKey + R"(","cmd":"x","args":{}})", kKey},
                      KeyCase{R"( { "key" : ")" + kKey + R"(" , broken)", kKey},
                      KeyCase{R"({"key":")" + kKey + R"(","args":)" + std::string(200000, '['), kKey},
                      KeyCase{R"({"cmd":"x","key":")" + kKey + R"("})", std::nullopt},
                      KeyCase{R"({"args":)" + std::string(200000, '[') + std::string(200000, ']') + "}", std::nullopt},
                      KeyCase{R"({"key":7})", std::nullopt}, KeyCase{R"(["key"])", std::nullopt},
                      KeyCase{R"({"key":"\u00e7"})", "\xC3\xA7"},
                      KeyCase{R"({"key":")" + std::string(kMaxCallText, 'a') + R"("})", std::nullopt}));

// When ok is false, name and args go unchecked.
struct PartsCase {
  std::string text;
  bool ok;
  std::string name;
  std::string args;
};

class CallParts_ : public ::testing::TestWithParam<PartsCase> {};

TEST_P(CallParts_, PassTheArgumentsOnAsTheyCame) {
  const auto parts = call_parts(GetParam().text);
  // On failure the error text is printed, so a wrong refusal shows its reason.
  ASSERT_EQ(parts.ok(), GetParam().ok) << (parts.ok() ? "" : parts.error());
  if (!parts.ok()) return;
  EXPECT_EQ(parts.value().name, GetParam().name);
  EXPECT_EQ(parts.value().args_json, GetParam().args);
}

// The args text keeps its spacing and escaped brackets, and the name is unescaped from a\"b to
// a"b. Extra members after "args" are ignored. Thirty-two nested arrays pass but thirty-three
// fail, which fixes the depth bound between them. A trailing comma, a missing colon, text after
// the object, or a number as "cmd" are each refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, CallParts_,
    ::testing::Values(PartsCase{R"({"key":"k","cmd":"google_token","args":{"interactive":true}})", true, "google_token",
                                R"({"interactive":true})"},
                      PartsCase{R"({"key":"k","cmd":"a\"b","args":{ "s" : "x}]\"" , "n":[1,{"m":null}] }})", true,
                                "a\"b", R"({ "s" : "x}]\"" , "n":[1,{"m":null}] })"},
                      PartsCase{R"({"key":"k","cmd":"account_token"})", true, "account_token", "{}"},
                      PartsCase{R"({"key":"k","cmd":"x","args":{},"extra":[1,2]})", true, "x", "{}"},
                      PartsCase{R"({"key":"k","cmd":"x","args":)" + std::string(33, '[') + std::string(33, ']') + "}",
                                false, "", ""},
                      PartsCase{R"({"key":"k","cmd":"x","args":)" + std::string(32, '[') + std::string(32, ']') + "}",
                                true, "x", std::string(32, '[') + std::string(32, ']')},
                      PartsCase{R"({"key":"k","cmd":"x","args":{"a":1,}})", false, "", ""},
                      PartsCase{R"({"key":"k","cmd":"x","args":{"a" 1}})", false, "", ""},
                      PartsCase{R"({"key":"k","cmd":"x"} trailing)", false, "", ""},
                      PartsCase{R"({"key":"k","cmd":5})", false, "", ""}));

}  // namespace
}  // namespace qb::shell
