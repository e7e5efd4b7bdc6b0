// The response-head parser: what it accepts, what it refuses, and that bytes
// arriving in any split give the same answer as bytes arriving at once.
#include <gtest/gtest.h>

#include <string>

#include "http.h"

namespace {

// One row of the table. The status and length columns count only when the parser consumed
// something, so rows that expect http_bad or http_need_more carry 0 and -1 as fillers that are not
// compared.
struct head_case {
    const char* name;
    // A std::string keeps its own length, so a row can hold a zero byte: the control byte row
    // passes 20 explicitly, because a plain literal would end after "200 O".
    std::string bytes;
    long result;              // expected: consumed bytes, http_bad or http_need_more
    int status;               // expected status when consumed
    // -1 stands for a head without a usable Content-Length field, as in the 204 row.
    int64_t content_length;   // expected when consumed
};

// 38 bytes: 17 for the status line, 19 for the length field and 2 for the empty line. The plain
// row therefore expects 38 although "hello" follows, since body bytes are not consumed.
const std::string ok_head = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n";

const head_case cases[] = {
    {"plain", ok_head + "hello", long(ok_head.size()), 200, 5},
    {"name in any case, no blank after colon", "HTTP/1.1 200 OK\r\ncOnTeNt-LeNgTh:7\r\n\r\n", 37, 200, 7},
    {"blanks around the value", "HTTP/1.1 200 OK\r\nContent-Length: \t 12 \t\r\n\r\n", 43, 200, 12},
    {"status line without reason", "HTTP/1.1 204\r\n\r\n", 16, 204, -1},
    {"short reason", "HTTP/1.0 200 K\r\nContent-Length: 0\r\n\r\n", 37, 200, 0},
    {"interim head stops at its own end", "HTTP/1.1 100 Continue\r\n\r\n" + ok_head, 25, 100, -1},
    {"repeated equal length", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\ncontent-length: 3\r\n\r\n", 57, 200, 3},
    {"line without colon is dropped", "HTTP/1.1 200 OK\r\nnonsense\r\nContent-Length: 1\r\n\r\n", 48, 200, 1},
    {"folded line is not a field", "HTTP/1.1 200 OK\r\n Content-Length: 9\r\n\r\n", 39, 200, -1},
    {"64-bit length", "HTTP/1.1 200 OK\r\nContent-Length: 5000000000\r\n\r\n", 47, 200, 5000000000LL},
    {"empty lines before the status", "\r\n" + ok_head, long(ok_head.size()) + 2, 200, 5},
    {"not yet complete", "HTTP/1.1 200 OK\r\nContent-Le", http_need_more, 0, -1},
    {"bare LF does not end a line", "HTTP/1.1 200 OK\nContent-Length: 5\n\n", http_need_more, 0, -1},
    {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", http_bad, 0, -1},
    {"status of two digits", "HTTP/1.1 20 OK\r\n\r\n", http_bad, 0, -1},
    {"status with a letter", "HTTP/1.1 2x0 OK\r\n\r\n", http_bad, 0, -1},
    {"version without minor", "HTTP/1 200 OK\r\n\r\n", http_bad, 0, -1},
    {"status below 100", "HTTP/1.1 099 Odd\r\n\r\n", http_bad, 0, -1},
    {"control byte in reason", std::string("HTTP/1.1 200 O\0K\r\n\r\n", 20), http_bad, 0, -1},
    {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", http_bad, 0, -1},
    {"length with junk", "HTTP/1.1 200 OK\r\nContent-Length: 12abc\r\n\r\n", http_bad, 0, -1},
    {"length past 64 bits", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n", http_bad, 0, -1},
    {"empty length", "HTTP/1.1 200 OK\r\nContent-Length:\r\n\r\n", http_bad, 0, -1},
    {"conflicting lengths", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\n", http_bad, 0, -1},
};

}  // namespace

TEST(HttpParseHead, AcceptsAndRefusesHeadsWholeOrInAnySplit)
{
    for (const head_case& c : cases) {
        SCOPED_TRACE(c.name);
        http_response_head head;
        const long whole = HTTP_parse_head(c.bytes.data(), c.bytes.size(), &head);
        EXPECT_EQ(whole, c.result);
        // A result that is not positive is an error or a request for more, and then the contents
        // of head are not checked.
        if (whole > 0) {
            EXPECT_EQ(head.status_code, c.status);
            EXPECT_EQ(head.content_length, c.content_length);
        }
        // Fed a growing prefix in odd-sized steps, the parser asks for more
        // until the answer, which is the same as for the whole bytes.
        for (size_t step : {1u, 2u, 3u, 7u, 64u}) {
            // Starting from http_need_more lets the loop run its first step.
            long got = http_need_more;
            size_t have = 0;
            // Every call passes the prefix from byte 0 again, so the caller keeps all bytes until
            // an answer comes. For the row that is not complete, the bytes run out first and got
            // stays http_need_more, which is also the whole answer.
            while (got == http_need_more && have < c.bytes.size()) {
                // The clamp keeps the last step inside the string. With 43 bytes and step 7 the
                // prefixes are 7, 14 and so on to 42, where the 38-byte head is already complete.
                have = std::min(c.bytes.size(), have + step);
                got = HTTP_parse_head(c.bytes.data(), have, &head);
            }
            EXPECT_EQ(got, whole) << "step " << step;
        }
    }
}

TEST(HttpParseHead, KeepsTheFirstValueOfAFieldUnderItsLowerCaseName)
{
    const std::string bytes =
        "HTTP/1.1 404 Not Found\r\nX-Thing:  first \r\nx-thing: second\r\nServer: t\r\n\r\nbody";
    http_response_head head;
    // The last 4 bytes are "body", which must stay unconsumed. The check is fatal because the
    // fields below mean nothing if parsing failed.
    ASSERT_EQ(HTTP_parse_head(bytes.data(), bytes.size(), &head), long(bytes.size() - 4));
    EXPECT_EQ(head.status_code, 404);
    EXPECT_EQ(head.status_text, "Not Found");
    // The blanks around "first" are trimmed, and the later "x-thing: second" does not replace it.
    EXPECT_EQ(head.headers.at("x-thing"), "first");
    EXPECT_EQ(head.headers.at("server"), "t");
    EXPECT_EQ(head.headers.count("X-Thing"), 0u);
}

TEST(HttpParseHead, CapsTheHeadBlock)
{
    // Only a status line and filler fields follow, with no empty line, so the head is still open
    // when the cap is reached.
    std::string bytes = "HTTP/1.1 200 OK\r\n";
    while (bytes.size() < size_t(http_max_head_bytes) + 100) bytes += "X-Filler: aaaaaaaaaaaaaaaaaaaa\r\n";
    http_response_head head;
    // One byte below the cap an open head may still be completed.
    EXPECT_EQ(HTTP_parse_head(bytes.data(), size_t(http_max_head_bytes) - 1, &head), http_need_more);
    EXPECT_EQ(HTTP_parse_head(bytes.data(), bytes.size(), &head), http_too_long);
    // A line that never ends is capped the same way.
    const std::string line = "HTTP/1.1 200 OK\r\nX: " + std::string(size_t(http_max_head_bytes), 'a');
    // 20 bytes come before the run of 'a', so the line passes the cap by 20 without a line end.
    EXPECT_EQ(HTTP_parse_head(line.data(), line.size(), &head), http_too_long);
    // A complete head just under the cap is fine.
    std::string big = "HTTP/1.1 200 OK\r\nX: " + std::string(size_t(http_max_head_bytes) - 40, 'a') + "\r\n\r\n";
    // 20 bytes before the value, cap minus 40 in it and 4 after it give a head 16 bytes below the
    // cap.
    EXPECT_EQ(HTTP_parse_head(big.data(), big.size(), &head), long(big.size()));
}
