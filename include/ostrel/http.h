/** @file
 * A small HTTP/1.0 client: GET with redirects, uploads by PUT or POST, one
 * process-wide proxy taken from the environment, gzip-encoded response
 * bodies decompressed while reading.  A request context is used by one
 * thread at a time. */
#ifndef OSTREL_HTTP_H
#define OSTREL_HTTP_H

#include <ostrel/version.h>

OSTREL_BEGIN_DECLS

/** Process-wide set-up: reads the proxy from the environment (http_proxy,
 * or HTTP_PROXY outside CGI; no_proxy "*" disables it, a list of host
 * names or domains bypasses it for those hosts).  Runs once until
 * xmlNanoHTTPCleanup; every request calls it.  Not thread-safe: set up
 * before concurrent use. @{ */
OSTREL_PUBFUN void xmlNanoHTTPInit(void);
OSTREL_PUBFUN void xmlNanoHTTPCleanup(void);
/** @} */
/** Sets the proxy from an "http://host[:port]" URL; NULL removes it. */
OSTREL_PUBFUN void xmlNanoHTTPScanProxy(const char *URL);

/** GET requests.  The result is an opaque request context, ended with
 * xmlNanoHTTPClose, or NULL on failure.  *contentType receives a copy of
 * the response's content type (or NULL), *redir the final URL when
 * redirects were followed; the caller frees both. @{ */
OSTREL_PUBFUN void *xmlNanoHTTPOpen(const char *URL, char **contentType);
OSTREL_PUBFUN void *xmlNanoHTTPOpenRedir(const char *URL, char **contentType, char **redir);
/** @} */

/** A request with any method (NULL is "GET") and an optional body of ilen
 * bytes.  A non-NULL *contentType on entry is sent as the request's
 * Content-Type and then overwritten, without freeing, by the response's.
 * headers is extra header text, each line ended by CR LF.  Only GET
 * follows redirects.  A request context ended with xmlNanoHTTPClose, or
 * NULL on failure. @{ */
OSTREL_PUBFUN void *xmlNanoHTTPMethod(const char *URL, const char *method, const char *input,
                                  char **contentType, const char *headers, int ilen);
OSTREL_PUBFUN void *xmlNanoHTTPMethodRedir(const char *URL, const char *method, const char *input,
                                       char **contentType, char **redir, const char *headers,
                                       int ilen);
/** @} */

/** Reads up to len bytes of the (decompressed) body: the count, 0 at the
 * end, -1 on error. */
OSTREL_PUBFUN int xmlNanoHTTPRead(void *ctx, void *dest, int len);
/** Write the body, as received, to a file ("-" is standard output); 0 or -1.
 * Save always closes ctxt; Fetch makes its own GET request. @{ */
OSTREL_PUBFUN int xmlNanoHTTPSave(void *ctxt, const char *filename);
OSTREL_PUBFUN int xmlNanoHTTPFetch(const char *URL, const char *filename, char **contentType);
/** @} */

/** The response's status code, or -1 for NULL. */
OSTREL_PUBFUN int xmlNanoHTTPReturnCode(void *ctx);
/** The WWW-Authenticate header of the response (owned by the context), or
 * NULL. */
OSTREL_PUBFUN const char *xmlNanoHTTPAuthHeader(void *ctx);
/** The Location of a redirect response (owned by the context), or NULL. */
OSTREL_PUBFUN const char *xmlNanoHTTPRedir(void *ctx);
/** The Content-Length of the response, or -1 for NULL. */
OSTREL_PUBFUN int xmlNanoHTTPContentLength(void *ctx);
/** The charset named by the response (owned by the context), or NULL. */
OSTREL_PUBFUN const char *xmlNanoHTTPEncoding(void *ctx);
/** The MIME type of the response (owned by the context), or NULL. */
OSTREL_PUBFUN const char *xmlNanoHTTPMimeType(void *ctx);
/** Closes the connection and frees the request context. */
OSTREL_PUBFUN void xmlNanoHTTPClose(void *ctx);

OSTREL_END_DECLS

#endif /* OSTREL_HTTP_H */
