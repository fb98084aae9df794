#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// What a listener's request asks for, read from the bytes received so far.
struct ListenerRequest {
    enum class Status {
        Incomplete,  // more bytes to come
        Ok,
        Malformed,         // 400
        TooLarge,          // 431: request line and headers over the limit
        BodyTooLarge,      // 413: a form over kMostBodyBytes
        MethodNotAllowed,  // 405
    };
    // What is asked for: the stream at any other path, or one of the small documents beside it.
    enum class Target {
        Stream,
        StatusJson,  // "/status.json"
        ListenM3u,   // "/listen.m3u"
        ListenPls,   // "/listen.pls"
        Player,      // "/player", or "/" asked for by a browser (see prefersHtml)
        Control,     // "/control" and the paths under it
    };
    Status status = Status::Incomplete;
    Target target = Target::Stream;
    bool headOnly = false;       // HEAD: headers, no sound
    bool wantsMetadata = false;  // "Icy-MetaData: 1"
    std::string host;            // the Host header when it is a plain host name or address with a port; else empty
    bool atRoot = false;         // the path was "/"
    // For the remote control only: its method, path and query, cookie and form body.
    std::string method;
    std::string path;
    std::string query;
    std::string cookie;
    std::string body;
};

constexpr size_t kMostRequestBytes = 8192;
// A form sent to the remote control; anything larger is refused.
constexpr size_t kMostBodyBytes = 4096;

// Whether an Accept header prefers a web page to sound: it names text/html at a weight no other type it names
// beats, and names no audio type. Players send "*/*" or nothing and keep getting the stream.
bool prefersHtml(std::string_view accept);

ListenerRequest parseListenerRequest(std::string_view received);

// The answer to a listener: the stream's headers, with icy-metaint only when metadata was asked for.
std::string streamHeaders(const std::string& stationName, int bitrateKbps, bool withMetadata, int metaInterval);
// The answer that refuses a request, then closes.
std::string errorResponse(int status);
std::string_view reasonPhrase(int status);

// A small document answered whole: its headers, and its body unless `headOnly`. Any web page may read it.
std::string documentResponse(std::string_view contentType, std::string_view body, bool headOnly);

// A web page answered whole, with the policy it runs under; never shown inside another site's frame.
std::string pageResponse(std::string_view html, std::string_view contentSecurityPolicy, bool headOnly);

// The listen links: a playlist naming the stream at `url`.
std::string listenM3u(const std::string& stationName, const std::string& url);
std::string listenPls(const std::string& stationName, const std::string& url);

// A JSON string literal, quotes included, for UTF-8 text.
std::string jsonString(std::string_view utf8);

// A title without control characters (C0, DEL and C1): players show them as boxes or end the title at them, so
// each run of them becomes one space.
std::string printableTitle(std::string_view utf8);

// One ICY metadata block: a length byte, then "StreamTitle='…';" padded with NUL to a multiple of 16, at most
// 255 × 16 bytes. The title is printable (printableTitle); quotes and semicolons inside it would end it early, so
// they are left out.
std::string icyBlock(std::string_view utf8Title);

}  // namespace engine
