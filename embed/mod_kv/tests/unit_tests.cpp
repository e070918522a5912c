// Unit tests of the parts of mod_kv that need neither the server nor the engine.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "extension_table.h"
#include "kvlib.h"
#include "multipart.h"
#include "script_identity.h"
#include "script_location.h"
#include "url_decode.h"

namespace {

std::string decode(const std::string& segment) { return kv::url_decode(segment.data(), segment.size()); }

// Assigning through operator[] lets a later equal key replace an earlier one, so a=1&a=2 ends as
// a=2. The map loses the text order, which a separate test checks on the vector.
std::map<std::string, std::string> params_of(const std::string& text) {
    std::map<std::string, std::string> out;
    for (const auto& p : kv::split_request_params(text.data(), text.size())) out[p.first] = p.second;
    return out;
}

// A % needs two more characters in the segment: in ab%4 it stands at index 2 of 4, 2 + 2 is not
// below 4, and it is copied. In %%41 the first % takes %4 as its pair, which has no leading digit
// and gives a NUL byte, and the 1 is left over as plain text.
TEST(UrlDecode, Table) {
    struct Case { std::string in, want; };
    const Case cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"a+b", "a b"},
        {"x%41y+z", "xAy z"},
        {"%2b%2B", "++"},
        {"%e2%82%ac", "\xe2\x82\xac"},
        {"%4g", "\x04"},             // one digit: its value
        {"%zz", std::string(1, '\0')},  // no digit: 0
        {"ab%4", "ab%4"},            // fewer than two characters left: copied
        {"%", "%"},
        {"100%", "100%"},
        {"%%41", std::string(1, '\0') + "1"},
    };
    for (const Case& c : cases) EXPECT_EQ(decode(c.in), c.want) << "input " << c.in;
}

// The rows fix how a key is cut: in x&y=1 the key runs to the = and so across the &. Keys that
// decode to nothing or start with a NUL byte are dropped together with their value, and
// k%26=v%3D%26 shows that splitting comes before decoding.
TEST(SplitRequestParams, Table) {
    using Map = std::map<std::string, std::string>;
    struct Case { std::string in; Map want; };
    const Case cases[] = {
        {"", {}},
        {"a=1&b=x%41y+z", {{"a", "1"}, {"b", "xAy z"}}},
        {"=1&b=2", {{"b", "2"}}},
        {"x&y=1", {{"x&y", "1"}}},
        {"a=1&a=2", {{"a", "2"}}},
        {"a=1&last", {{"a", "1"}}},
        {"a=&b=", {{"a", ""}, {"b", ""}}},
        {"a=1=2&b=3", {{"a", "1=2"}, {"b", "3"}}},
        {"a=1&", {{"a", "1"}}},
        {"%00=1&k=v", {{"k", "v"}}},
        {"k%26=v%3D%26", {{"k&", "v=&"}}},
        {"novalue", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(params_of(c.in), c.want) << "input " << c.in;
}

TEST(SplitRequestParams, KeepsTextOrder) {
    const std::string text = "z=1&a=2&m=3";
    const auto params = kv::split_request_params(text.data(), text.size());
    ASSERT_EQ(params.size(), 3u);
    EXPECT_EQ(params[0].first, "z");
    EXPECT_EQ(params[1].first, "a");
    EXPECT_EQ(params[2].first, "m");
}

// Pins the row count and the two end rows, so a row added or removed without a matching change
// here fails.
TEST(ExtensionTable, HasAllRowsInOrder) {
    ASSERT_EQ(kv::kExtensionTableSize, 45u);
    EXPECT_STREQ(kv::kExtensionTable[0].extension, "*");
    EXPECT_STREQ(kv::kExtensionTable[44].extension, "midi");
}

// The * row is in the table, yet asking for * must give the same default type as an unknown, empty
// or null extension.
TEST(ExtensionTable, Lookup) {
    struct Case { const char* ext; const char* want; };
    const Case cases[] = {
        {"htm", "text/html"},        {"png", "image/png"},
        {"tar.gz", "application/x-tar-gz"}, {"rar", "application/x-arj-compressed"},
        {"ra", "audio/x-pn-realaudio"}, {"midi", "audio/midi"},
        {"PNG", "application/octet-stream"},  // case-sensitive
        {"unknown", "application/octet-stream"}, {"", "application/octet-stream"},
        {"*", "application/octet-stream"},    {nullptr, "application/octet-stream"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(kv::content_type_for_extension(c.ext), c.want) << (c.ext ? c.ext : "(null)");
}

// In the first row the file name has 16 characters and the URI 10, so the root is the first 16 -
// 10 + 1 = 7, C:/www/, and the relative path is the URI without its slash. Rows whose URI does not
// fit are cut at the file name's last slash instead.
TEST(ScriptLocation, Table) {
    struct Case { std::string filename, uri; bool ok; std::string root, relative; };
    const Case cases[] = {
        {"C:/www/app/t.kvs", "/app/t.kvs", true, "C:/www/", "app/t.kvs"},
        {"/srv/www/t.kvs", "/t.kvs", true, "/srv/www/", "t.kvs"},
        {"/t.kvs", "/t.kvs", true, "/", "t.kvs"},
        // an alias: the file's own directory
        {"/opt/pages/t.kvs", "/app/t.kvs", true, "/opt/pages/", "t.kvs"},
        // a URI longer than the file name never reaches above it
        {"/w/t.kvs", "/a/very/long/uri/that/is/longer/t.kvs", true, "/w/", "t.kvs"},
        // path info: the URI does not end the file name
        {"/srv/www/t.kvs", "/t.kvs/more/x", true, "/srv/www/", "t.kvs"},
        {"/srv/www/t.kvs", "", true, "/srv/www/", "t.kvs"},
        // a URI with a doubled leading slash: never an absolute relative path
        {"/srv/www//t.kvs", "//t.kvs", true, "/srv/www//", "t.kvs"},
        {"/srv/www//etc/t.kvs", "//etc/t.kvs", true, "/srv/www//etc/", "t.kvs"},
        {"t.kvs", "/x", false, "", ""},
        {"/srv/www/", "/", false, "", ""},
    };
    for (const Case& c : cases) {
        kv::ScriptLocation loc;
        // Ends the test on a mismatch, because the checks below read loc, which is filled only on
        // success.
        ASSERT_EQ(kv::locate_script(c.filename, c.uri, loc), c.ok) << c.filename << " " << c.uri;
        if (!c.ok) continue;
        EXPECT_EQ(loc.root, c.root) << c.filename << " " << c.uri;
        EXPECT_EQ(loc.relative, c.relative) << c.filename << " " << c.uri;
        // Whichever way the name was cut, joining the two halves must give back the exact file
        // name, with no slash lost or doubled.
        EXPECT_EQ(loc.root + loc.relative, c.filename);
        EXPECT_NE(loc.relative.front(), '/') << c.filename << " " << c.uri;
    }
}

// The closing quote ends a quoted boundary, so it may hold a blank; an unquoted one ends at a
// semicolon, white space or the end of the text.
TEST(Multipart, ContentTypeAndBoundary) {
    EXPECT_TRUE(kv::is_multipart_form("multipart/form-data; boundary=abc"));
    EXPECT_TRUE(kv::is_multipart_form("Multipart/Form-Data;boundary=abc"));
    EXPECT_FALSE(kv::is_multipart_form("application/x-www-form-urlencoded"));
    EXPECT_FALSE(kv::is_multipart_form(nullptr));
    EXPECT_EQ(kv::multipart_boundary("multipart/form-data; boundary=----xyz"), "----xyz");
    EXPECT_EQ(kv::multipart_boundary("multipart/form-data; BOUNDARY=\"a b\"; x=1"), "a b");
    EXPECT_EQ(kv::multipart_boundary("multipart/form-data;boundary=q1;charset=x"), "q1");
    EXPECT_EQ(kv::multipart_boundary("multipart/form-data"), "");
}

std::string part_of(const std::string& body, const std::string& boundary, bool* found = nullptr,
                    std::size_t* headers_end = nullptr) {
    const kv::MultipartPayload p = kv::locate_multipart_payload(body.data(), body.size(), boundary);
    if (found) *found = p.found;
    if (headers_end) *headers_end = p.headers_end;
    if (!p.found) return "<none>";
    // substr silently shortens a length that is too large, so the range has to be checked
    // separately.
    EXPECT_LE(p.offset + p.length, body.size());
    return body.substr(p.offset, p.length);
}

TEST(Multipart, FirstUploadedPart) {
    // The length is given because the text holds a NUL byte. Its CR LF followed by a single dash
    // is a near miss for the delimiter and must not end the content.
    const std::string content("bin\0ary\r\n-data", 14);
    // The note field has no Content-Type and is passed over, the lower-case header of the second
    // part must match, and the search ends there, so the third part is not returned although it
    // has the header too.
    const std::string body =
        "--XB\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\nhello\r\n"
        "--XB\r\ncontent-disposition: form-data; name=\"f\"; filename=\"a.bin\"\r\n"
        "content-type: application/octet-stream\r\n\r\n" + content +
        "\r\n--XB\r\nContent-Disposition: form-data; name=\"g\"\r\nContent-Type: text/plain\r\n\r\nsecond"
        "\r\n--XB--\r\n";
    bool found = false;
    std::size_t headers_end = 0;
    EXPECT_EQ(part_of(body, "XB", &found, &headers_end), content);
    EXPECT_TRUE(found);
    EXPECT_EQ(body.compare(headers_end, 4, "\r\n\r\n"), 0);
    EXPECT_LT(body.find("hello"), headers_end);  // the form text keeps the fields before it
}

// In the first case the body has 21 bytes and the closing line would take 15 + 8 = 23, so the end
// becomes 0 and the content is empty. In the last case the end is 36 - 9 = 27 and the content
// starts at 19, which leaves 8 bytes.
TEST(Multipart, ClampsToTheBody) {
    // No delimiter after the content and a body shorter than the closing line.
    EXPECT_EQ(part_of("Content-Type: x\r\n\r\nab", "a-long-boundary"), "");
    // No boundary known: the content runs to the body's end.
    EXPECT_EQ(part_of("Content-Type: x\r\n\r\nabc", ""), "abc");
    // No delimiter line: the body less the closing delimiter's length (1 + 8).
    EXPECT_EQ(part_of("Content-Type: x\r\n\r\n0123456789--B--\r\n", "B"), "01234567");
}

// Three ways to miss: no Content-Type header, a header with no blank line after it, and an empty
// body.
TEST(Multipart, NotFound) {
    bool found = true;
    part_of("--B\r\nContent-Disposition: form-data; name=a\r\n\r\nv\r\n--B--\r\n", "B", &found);
    EXPECT_FALSE(found);
    part_of("Content-Type: text/plain but no blank line", "B", &found);
    EXPECT_FALSE(found);
    part_of("", "B", &found);
    EXPECT_FALSE(found);
}

TEST(FindBytes, CaseAndBounds) {
    // ab is at 0, CD at 3 and cd at 6, with NULs at 2 and 5. The exact search passes CD and hits
    // 6, the other stops at 3; from 7 only one byte is left, too few for the needle, and 100 lies
    // past the end.
    const std::string hay("ab\0CD\0cd", 8);
    EXPECT_EQ(kv::find_bytes(hay.data(), hay.size(), "cd", 2, 0, false), 6u);
    EXPECT_EQ(kv::find_bytes(hay.data(), hay.size(), "cd", 2, 0, true), 3u);
    EXPECT_EQ(kv::find_bytes(hay.data(), hay.size(), "cd", 2, 7, true), std::string::npos);
    EXPECT_EQ(kv::find_bytes(hay.data(), hay.size(), "cd", 2, 100, true), std::string::npos);
    EXPECT_EQ(kv::find_bytes(hay.data(), 1, "ab", 2, 0, false), std::string::npos);
}

}  // namespace

// The script the server checked, and no file swapped in under its name.
TEST(ScriptIdentity, OnlyTheCheckedFilePasses) {
    // mkdtemp writes the final name into this buffer, so it must be a writable array.
    char tmpl[] = "/tmp/mod_kv-identity-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const std::string script = dir + "/page.kvs", other = dir + "/other.kvs", link = dir + "/link.kvs";
    std::FILE* f = std::fopen(script.c_str(), "w");
    std::fputs("print(1);\n", f);
    std::fclose(f);
    f = std::fopen(other.c_str(), "w");
    std::fputs("print(2);\n", f);
    std::fclose(f);
    ASSERT_EQ(symlink(script.c_str(), link.c_str()), 0);
    struct stat st;
    ASSERT_EQ(stat(script.c_str(), &st), 0);
    // Each scenario starts with a new identity, because seen counts the checks made on it and only
    // the first one may follow a link.
    auto fresh = [&] { return kv::ScriptIdentity{st.st_dev, st.st_ino, true}; };

    kv::ScriptIdentity id = fresh();
    EXPECT_EQ(kv::check_script_identity(&id, script.c_str(), KV_PATH_SCRIPT), 0);  // as written
    EXPECT_EQ(kv::check_script_identity(&id, script.c_str(), KV_PATH_SCRIPT), 0);  // as opened
    id = fresh();
    // The first check uses stat, which reaches page.kvs through the link and finds its inode; the
    // second uses lstat, which sees the link itself, not a regular file.
    EXPECT_EQ(kv::check_script_identity(&id, link.c_str(), KV_PATH_SCRIPT), 0);   // a link the server followed
    EXPECT_NE(kv::check_script_identity(&id, link.c_str(), KV_PATH_SCRIPT), 0);   // but none where the engine opened
    id = kv::ScriptIdentity{st.st_dev, st.st_ino, false};
    EXPECT_NE(kv::check_script_identity(&id, link.c_str(), KV_PATH_SCRIPT), 0);   // nor any where links are not allowed
    id = fresh();
    EXPECT_NE(kv::check_script_identity(&id, other.c_str(), KV_PATH_SCRIPT), 0);  // another file under the name
    id = fresh();
    EXPECT_EQ(kv::check_script_identity(&id, script.c_str(), KV_PATH_SCRIPT), 0);
    EXPECT_NE(kv::check_script_identity(&id, other.c_str(), KV_PATH_SCRIPT), 0);  // another file opened
    // A path that cannot be examined is refused just like a wrong one.
    EXPECT_NE(kv::check_script_identity(&id, (dir + "/gone.kvs").c_str(), KV_PATH_SCRIPT), 0);
    // Files the script itself reads, writes or imports are not its business.
    EXPECT_EQ(kv::check_script_identity(&id, other.c_str(), KV_PATH_READ), 0);
    // Uses other than KV_PATH_SCRIPT return before the identity is looked at, so even a different
    // file passes.
    EXPECT_EQ(kv::check_script_identity(&id, other.c_str(), KV_PATH_WRITE), 0);
    EXPECT_EQ(kv::check_script_identity(&id, other.c_str(), KV_PATH_IMPORT), 0);
    // rmdir needs an empty directory, so the files go first; remove deletes the link, not its
    // target.
    for (const std::string& p : {script, other, link}) std::remove(p.c_str());
    rmdir(dir.c_str());
}
