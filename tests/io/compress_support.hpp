// Builders of compressed test data (made at run time with zlib and
// liblzma, so no binary fixture is committed) and temporary files.
#pragma once

#include <lzma.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace ostrel::test {

// An empty string or a false flag leaves its field out of the header, so a default object gives
// the bare ten-byte header.
struct GzipOptions {
    std::string name;     // FNAME field when not empty
    std::string comment;  // FCOMMENT field when not empty
    std::string extra;    // FEXTRA field when not empty
    bool headerCrc = false;
};

// Window bits of -15 make zlib emit a raw deflate stream without its own header and trailer, which
// lets gzipMember put the gzip framing around it.
inline std::string rawDeflate(const std::string &data) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst case for the settings just made, so it has to follow
    // deflateInit2. With that much room the single Z_FINISH call below can finish the stream
    // without a loop.
    std::string out(deflateBound(&z, data.size()) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Shifting instead of copying memory gives the same bytes on hosts of either byte order:
// 0x01020304 is appended as 04 03 02 01.
inline void putLE32(std::string &s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// One gzip member (RFC 1952) holding data.
inline std::string gzipMember(const std::string &data, const GzipOptions &o = {}) {
    std::string s = "\x1f\x8b\x08";
    // The bits tell a reader which optional fields follow. A name and a comment alone give 8 | 16
    // = 24; all four options give 30.
    int flags = (o.headerCrc ? 2 : 0) | (o.extra.empty() ? 0 : 4) | (o.name.empty() ? 0 : 8) |
                (o.comment.empty() ? 0 : 16);
    s.push_back(static_cast<char>(flags));
    // The length is explicit because the literal holds NUL bytes, which would otherwise end it at
    // once.
    s.append("\0\0\0\0\0\x03", 6);
    // The optional fields carry no tags, so their order here (extra, name, comment, CRC) is part
    // of the format. The extra length is two bytes, low byte first: 1500 is written as DC 05, and
    // 65535 is the largest that fits.
    if (!o.extra.empty()) {
        s.push_back(static_cast<char>(o.extra.size() & 0xff));
        s.push_back(static_cast<char>(o.extra.size() >> 8));
        s += o.extra;
    }
    if (!o.name.empty()) s += o.name + '\0';
    if (!o.comment.empty()) s += o.comment + '\0';
    if (o.headerCrc) s.append("\0\0", 2);
    s += rawDeflate(data);
    // The trailer describes the uncompressed data, CRC first and length second.
    // BrokenStreamsAreErrorsNotShortReads counts on these places when it flips single bytes near
    // the end.
    putLE32(s, static_cast<uint32_t>(
                   crc32(0, reinterpret_cast<const Bytef *>(data.data()), static_cast<uInt>(data.size()))));
    putLE32(s, static_cast<uint32_t>(data.size()));
    return s;
}

inline std::string xzStream(const std::string &data) {
    std::string out(lzma_stream_buffer_bound(data.size()), '\0');
    size_t pos = 0;
    lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr,
                            reinterpret_cast<const uint8_t *>(data.data()), data.size(),
                            reinterpret_cast<uint8_t *>(out.data()), &pos, out.size());
    out.resize(pos);
    return out;
}

// The header of this older format starts with a properties byte followed by four bytes of
// dictionary size, which the zero-dictionary test overwrites. If the encoder cannot be set up, the
// result is empty.
inline std::string lzmaAlone(const std::string &data) {
    lzma_options_lzma opt;
    lzma_lzma_preset(&opt, 6);
    lzma_stream strm = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&strm, &opt) != LZMA_OK) return {};
    // The extra 1024 bytes leave room for the header and for input too short to shrink, such as
    // "<doc/>".
    std::string out(data.size() + 1024, '\0');
    strm.next_in = reinterpret_cast<const uint8_t *>(data.data());
    strm.avail_in = data.size();
    strm.next_out = reinterpret_cast<uint8_t *>(out.data());
    strm.avail_out = out.size();
    // LZMA_OK means there is more to do; the end of the stream or an error has another code and
    // stops the loop.
    while (lzma_code(&strm, LZMA_FINISH) == LZMA_OK) {
    }
    out.resize(strm.total_out);
    lzma_end(&strm);
    return out;
}

// A temporary file with the given content, removed on exit.
class TempFile {
public:
    // mkstemp needs the X characters at the end of its template, so the suffix can only be added
    // by renaming the file it has created.
    explicit TempFile(const std::string &content, const std::string &suffix = "") {
        char tmpl[] = "/tmp/ostrel_io_XXXXXX";
        int fd = mkstemp(tmpl);
        path_ = std::string(tmpl) + suffix;
        close(fd);
        if (!suffix.empty()) std::rename(tmpl, path_.c_str());
        write(content);
    }
    ~TempFile() { std::remove(path_.c_str()); }
    // A copy would remove the same path a second time, perhaps while the other object still uses
    // it.
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    void write(const std::string &content) const {
        FILE *f = std::fopen(path_.c_str(), "wb");
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    }
    const std::string &path() const { return path_; }
    const char *c_str() const { return path_.c_str(); }

private:
    std::string path_;
};

// A file that cannot be opened gives the same empty string as an empty file.
inline std::string readAll(const std::string &path) {
    std::string s;
    if (FILE *f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
        std::fclose(f);
    }
    return s;
}

// A document of a few kilobytes with markup and non-ASCII text, long
// enough to cross the readers' 1024-byte areas several times.
inline std::string sampleDocument() {
    std::string doc = "<?xml version=\"1.0\"?>\n<doc>\n";
    // The numbers look scattered but are the same in each run: i = 1 gives 919 and i = 2 gives
    // 838.
    for (int i = 0; i < 300; ++i)
        doc += "  <item n=\"" + std::to_string(i) + "\">caf\xc3\xa9 \xe2\x82\xac " +
               std::to_string(i * 7919 % 1000) + "</item>\n";
    doc += "</doc>\n";
    return doc;
}

}  // namespace ostrel::test
