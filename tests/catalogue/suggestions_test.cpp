/*
 * Checks parseSuggestions, which turns each double-quoted run of a response into one suggestion,
 * and fetchSuggestions, which asks the suggestion service about a keyword and refills the list.
 * The cases cover escapes, line breaks, unclosed quotes, failed requests and how the keyword is
 * put into the query.
 */
#include <gtest/gtest.h>

#include "catalogue/suggestions.h"
#include "catalogue_fixtures.h"
#include "endpoints.h"
#include "support/fake_web.h"

namespace {

using Texts = std::vector<std::string>;

TEST(Suggestions, EveryQuotedRunIsOneSuggestionInOrder)
{
    struct Case {
        std::string response;
        Texts suggestions;
    } cases[] = {
        {R"(window.sug({q:"ab",p:false,s:["ab1","ab2"]});)", {"ab", "ab1", "ab2"}},
        {"no quotes at all", {}},
        {R"(["",""])", {"", ""}},
        {R"(["a\"b","c"])", {"a\\", ","}},
        {"[\"line\r\nbreak\"]", {"line\r\nbreak"}},
        {R"("unclosed)", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseSuggestions(c.response), c.suggestions) << c.response;
}

TEST(Suggestions, AreClearedFirstAndFilledFromTheAnswerUnconverted)
{
    FakeWeb web;
    web.serve(suggestionServiceUrl + std::string("ab"), fixtures::utf8(u8R"(["中文","ab"])"));
    Texts suggestions{"old"};
    fetchSuggestions("ab", suggestions);
    // The service's bytes are kept as they came: here UTF-8, not code page 936.
    EXPECT_EQ(suggestions, (Texts{fixtures::utf8(u8"中文"), "ab"}));
}

// Even a failed request clears the list, so old suggestions never survive a new keyword.
TEST(Suggestions, FailedRequestLeavesNoOldSuggestions)
{
    FakeWeb web;
    web.setUnreachable(true);
    Texts suggestions{"old", "older"};
    fetchSuggestions("ab", suggestions);
    EXPECT_TRUE(suggestions.empty());
}

TEST(Suggestions, KeywordKeepsLettersDigitsDashAndDot)
{
    struct Case {
        std::string keyword;
        std::string query;
    } cases[] = {
        {"Ab-1.", "Ab-1."},
        {"a b", "a%20b"},
        {"中/_~", "%E4%B8%AD%2F%5F%7E"},
    };
    // Letters, digits, '-' and '.' pass unchanged; every other byte, '_' and '~' included, becomes
    // %XX, so a Chinese character gives three escapes.
    for (const Case& c : cases) {
        FakeWeb web;
        Texts suggestions;
        fetchSuggestions(c.keyword, suggestions);
        ASSERT_EQ(web.requests().size(), 1u);
        EXPECT_EQ(web.requests()[0].path, "/su?wd=" + c.query) << c.keyword;
    }
}

} // namespace
