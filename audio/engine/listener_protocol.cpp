/*
 * Turns the bytes a listener has sent so far into a ListenerRequest, and builds the HTTP/1.0
 * answers sent back, each closing the connection. parseListenerRequest() reads the request line,
 * maps the path to a Target and checks the method. It then collects the few headers it uses and,
 * for control form posts, waits for the whole body. It leaves the status Incomplete while the
 * header end or the body has not all arrived. The text helpers prepare titles for JSON, for
 * Icecast metadata requests and for ICY metadata blocks.
 */
#include "audio/engine/listener_protocol.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace engine {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    // A trailing '\r' is removed as well, so lines ending in CRLF and in bare LF compare the same.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The request target: origin form ("/path") or, as proxies and some players send it, absolute form
// ("http://host:port/path").
bool validTarget(std::string_view target) {
    constexpr std::string_view kScheme = "http://";
    // The scheme is matched without regard to case. An absolute target needs a non-empty authority
    // before any path.
    if (lower(target.substr(0, kScheme.size())) == kScheme) {
        const std::string_view authority = target.substr(kScheme.size());
        return !authority.empty() && !authority.starts_with('/');
    }
    return target.starts_with('/');
}

// The path of a valid target, without its query.
std::string_view targetPath(std::string_view target) {
    constexpr std::string_view kScheme = "http://";
    if (lower(target.substr(0, kScheme.size())) == kScheme) {
        target.remove_prefix(kScheme.size());
        const size_t slash = target.find('/');
        target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
    }
    return target.substr(0, target.find_first_of("?#"));
}

ListenerRequest::Target targetOf(std::string_view path) {
    using T = ListenerRequest::Target;
    if (path == "/player")
        return T::Player;
    if (path == "/control" || path.starts_with("/control/"))
        return T::Control;
    if (path == "/status.json")
        return T::StatusJson;
    if (path == "/listen.m3u")
        return T::ListenM3u;
    if (path == "/listen.pls")
        return T::ListenPls;
    // Every other path, including "/", is the audio stream. parseListenerRequest() may later turn
    // a request at the root into Player.
    return T::Stream;
}

// A Host value safe to write back into a link: letters, digits, dots, dashes, colons and the brackets of an
// IPv6 address, nothing else.
bool plainHost(std::string_view host) {
    // A Host that fails the check is not an error; the header is simply ignored and request.host
    // stays as it was.
    if (host.empty() || host.size() > 255)
        return false;
    return std::all_of(host.begin(), host.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
    });
}

// The weight of one media range of an Accept header ("text/html;q=0.9" weighs 0.9), its type lower-cased.
std::pair<std::string, double> mediaRange(std::string_view range) {
    size_t semicolon = range.find(';');
    std::string type = lower(trim(range.substr(0, semicolon)));
    double weight = 1.0;
    while (semicolon != std::string_view::npos) {
        range = range.substr(semicolon + 1);
        semicolon = range.find(';');
        const std::string parameter = lower(trim(range.substr(0, semicolon)));
        // Parameters other than q are ignored, and a later q replaces an earlier one. An
        // unparsable number gives 0 from strtod.
        if (parameter.starts_with("q="))
            weight = std::strtod(parameter.c_str() + 2, nullptr);
    }
    return {std::move(type), weight};
}

}  // namespace

bool prefersHtml(std::string_view accept) {
    double html = 0;
    double others = 0;
    while (!accept.empty()) {
        const size_t comma = accept.find(',');
        const auto [type, weight] = mediaRange(accept.substr(0, comma));
        accept = comma == std::string_view::npos ? std::string_view() : accept.substr(comma + 1);
        if (type.starts_with("audio/"))
            return false;
        if (type == "text/html")
            html = std::max(html, weight);
        else
            others = std::max(others, weight);
    }
    return html > 0 && html >= others;
}

ListenerRequest parseListenerRequest(std::string_view received) {
    ListenerRequest request;
    const size_t end = received.find("\r\n\r\n");
    const size_t endLf = received.find("\n\n");
    // The earlier of CRLFCRLF and LFLF ends the headers. bodyStart later steps over whichever of
    // the two matched.
    const size_t headerEnd = std::min(end, endLf);
    if (headerEnd == std::string_view::npos) {
        // Without a header end yet, only the amount received decides between waiting for more and
        // refusing.
        request.status = received.size() > kMostRequestBytes ? ListenerRequest::Status::TooLarge
                                                             : ListenerRequest::Status::Incomplete;
        return request;
    }
    if (headerEnd > kMostRequestBytes) {
        request.status = ListenerRequest::Status::TooLarge;
        return request;
    }
    const std::string_view head = received.substr(0, headerEnd);
    const size_t lineEnd = head.find('\n');
    const std::string_view requestLine = trim(head.substr(0, lineEnd));
    const size_t firstSpace = requestLine.find(' ');
    const size_t lastSpace = requestLine.rfind(' ');
    // The line is split at its first and last space, so "GET /a HTTP/1.1" gives method "GET" and
    // target "/a". A line with fewer than three parts, or without an HTTP version at the end, is
    // Malformed.
    if (firstSpace == std::string_view::npos || lastSpace == firstSpace ||
        requestLine.substr(lastSpace + 1).rfind("HTTP/", 0) != 0 ||
        !validTarget(requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1))) {
        request.status = ListenerRequest::Status::Malformed;
        return request;
    }
    const std::string_view method = requestLine.substr(0, firstSpace);
    const std::string_view target = requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    const std::string_view path = targetPath(target);
    request.target = targetOf(path);
    // Only the remote control takes forms.
    const bool post = method == "POST" && request.target == ListenerRequest::Target::Control;
    if (method != "GET" && method != "HEAD" && !post) {
        request.status = ListenerRequest::Status::MethodNotAllowed;
        return request;
    }
    request.headOnly = method == "HEAD";
    request.atRoot = path == "/";
    // Method, path, cookie and query are kept only for the control target; other targets get none
    // of them.
    if (request.target == ListenerRequest::Target::Control) {
        request.method = std::string(method);
        request.path = std::string(path);
        const size_t question = target.find('?');
        if (question != std::string_view::npos)
            request.query = std::string(target.substr(question + 1, target.find('#', question) - question - 1));
    }
    size_t contentLength = 0;
    std::string accept;
    std::string_view rest = lineEnd == std::string_view::npos ? std::string_view() : head.substr(lineEnd + 1);
    while (!rest.empty()) {
        const size_t next = rest.find('\n');
        const std::string_view line = trim(rest.substr(0, next));
        rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
        if (line.empty())
            continue;
        const size_t colon = line.find(':');
        // Empty lines are skipped above. A line with no name before a colon makes the whole
        // request Malformed.
        if (colon == std::string_view::npos || colon == 0) {
            request.status = ListenerRequest::Status::Malformed;
            return request;
        }
        const std::string name = lower(trim(line.substr(0, colon)));
        const std::string_view value = trim(line.substr(colon + 1));
        if (name == "icy-metadata" && value == "1") {
            request.wantsMetadata = true;
        } else if (name == "host" && plainHost(value)) {
            request.host = std::string(value);
        } else if (name == "accept") {
            // Several Accept headers are joined by commas into one list for prefersHtml().
            accept += std::string(value) + ",";
        } else if (name == "cookie" && request.target == ListenerRequest::Target::Control) {
            request.cookie += (request.cookie.empty() ? "" : "; ") + std::string(value);
        } else if (name == "content-length" && post) {
            // At most nine digits keeps the value below one billion, so stoul cannot overflow. A
            // repeated Content-Length takes the last value.
            if (value.empty() || value.size() > 9 ||
                !std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isdigit(c); })) {
                request.status = ListenerRequest::Status::Malformed;
                return request;
            }
            // Only a POST to the control target reads Content-Length; every other request keeps 0
            // and is complete as soon as its headers are.
            contentLength = std::stoul(std::string(value));
        }
    }
    if (contentLength > kMostBodyBytes) {
        request.status = ListenerRequest::Status::BodyTooLarge;
        return request;
    }
    const size_t bodyStart = headerEnd + (headerEnd == end ? 4 : 2);
    if (received.size() < bodyStart + contentLength)
        return request;  // Incomplete: the form is still on its way
    request.body = std::string(received.substr(bodyStart, contentLength));
    // A browser that asks for the root and prefers HTML gets the player page instead of the raw
    // stream.
    if (request.target == ListenerRequest::Target::Stream && request.atRoot && prefersHtml(accept))
        request.target = ListenerRequest::Target::Player;
    request.status = ListenerRequest::Status::Ok;
    return request;
}

std::string streamHeaders(const std::string& stationName, int bitrateKbps, bool withMetadata, int metaInterval) {
    std::string headers =
        "HTTP/1.0 200 OK\r\n"
        "Connection: Close\r\n"
        "Content-Type: audio/mpeg\r\n"
        "Cache-Control: no-cache, no-store\r\n"
        "Pragma: no-cache\r\n"
        "Expires: Mon, 26 Jul 1997 05:00:00 GMT\r\n"
        "Access-Control-Allow-Origin: *\r\n";
    headers += "icy-br:" + std::to_string(bitrateKbps) + "\r\n";
    headers += "icy-name:" + stationName + "\r\n";
    headers += "icy-pub:0\r\n";
    // The metadata interval is announced only when the listener asked for metadata, since ICY
    // blocks are then interleaved into the audio every metaInterval bytes.
    if (withMetadata)
        headers += "icy-metaint:" + std::to_string(metaInterval) + "\r\n";
    return headers + "\r\n";
}

std::string_view reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 303:
            return "See Other";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 413:
            return "Payload Too Large";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 503:
            return "Service Unavailable";
        default:
            // Any status without its own phrase gets "Error".
            return "Error";
    }
}

std::string errorResponse(int status) {
    return "HTTP/1.0 " + std::to_string(status) + " " + std::string(reasonPhrase(status)) +
           "\r\nConnection: Close\r\nContent-Length: 0\r\n\r\n";
}

std::string documentResponse(std::string_view contentType, std::string_view body, bool headOnly) {
    std::string response = "HTTP/1.0 200 OK\r\nConnection: Close\r\nContent-Type: ";
    response += contentType;
    response += "\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\nCache-Control: no-cache, no-store\r\nAccess-Control-Allow-Origin: *\r\n\r\n";
    // A HEAD answer keeps the Content-Length of the full body but sends no body.
    if (!headOnly)
        response += body;
    return response;
}

std::string pageResponse(std::string_view html, std::string_view contentSecurityPolicy, bool headOnly) {
    std::string response = "HTTP/1.0 200 OK\r\nConnection: Close\r\nContent-Type: text/html; charset=utf-8\r\n";
    response += "Content-Length: " + std::to_string(html.size()) + "\r\nCache-Control: no-cache, no-store\r\n";
    response += "Content-Security-Policy: ";
    response += contentSecurityPolicy;
    // Besides the given policy, the page forbids framing, content sniffing and sending a referrer.
    response += "\r\nX-Frame-Options: DENY\r\nX-Content-Type-Options: nosniff\r\nReferrer-Policy: no-referrer\r\n\r\n";
    if (!headOnly)
        response += html;
    return response;
}

std::string listenM3u(const std::string& stationName, const std::string& url) {
    // The name and URL are written as given, so a line break in either would start a new playlist
    // line.
    return "#EXTM3U\r\n#EXTINF:-1," + stationName + "\r\n" + url + "\r\n";
}

std::string listenPls(const std::string& stationName, const std::string& url) {
    return "[playlist]\r\nNumberOfEntries=1\r\nFile1=" + url + "\r\nTitle1=" + stationName +
           "\r\nLength1=-1\r\nVersion=2\r\n";
}

std::string jsonString(std::string_view utf8) {
    std::string out = "\"";
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string printableTitle(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    bool inRun = false;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // U+0080 to U+009F are C2 80 to C2 9F in UTF-8.
        const bool c1 = c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(utf8[i + 1]) <= 0x9F;
        // A run of C0 controls, DEL and UTF-8-encoded C1 controls collapses into one space, so
        // "a\r\nb" becomes "a b".
        if (c < 0x20 || c == 0x7F || c1) {
            if (!inRun)
                out += ' ';
            inRun = true;
            // A C1 character is two bytes, so its second byte is skipped too.
            i += c1 ? 1 : 0;
            continue;
        }
        inRun = false;
        out += static_cast<char>(c);
    }
    return out;
}

std::string icyBlock(std::string_view utf8Title) {
    std::string title;
    for (const char c : printableTitle(utf8Title))
        if (c != '\'' && c != ';')
            title += c;
    std::string text = "StreamTitle='" + title + "';";
    // The length byte counts 16-byte blocks and holds at most 255, so text is capped at 4080
    // bytes. Example: title "Song" gives "StreamTitle='Song';", 19 bytes, so 2 blocks and a
    // 33-byte result whose first byte is 2.
    const size_t blocks = std::min<size_t>((text.size() + 15) / 16, 255);
    if (text.size() > blocks * 16) {
        // Room is left for the closing "';". Trailing continuation bytes and then a lead byte are
        // removed, so the text ends on an ASCII byte, possibly one whole character shorter.
        text.resize(blocks * 16 - 2);
        // Cut at a character boundary, then close the title again.
        while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
            text.pop_back();
        if (!text.empty() && (static_cast<unsigned char>(text.back()) & 0x80))
            text.pop_back();
        text += "';";
    }
    // The bytes after the text stay zero, which pads the last block.
    std::string block(1 + blocks * 16, '\0');
    block[0] = static_cast<char>(blocks);
    std::memcpy(block.data() + 1, text.data(), text.size());
    return block;
}

}  // namespace engine
