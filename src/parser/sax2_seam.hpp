#pragma once

#include <ostrel/parser.h>

namespace ostrel::seam { void initSax2Handler(xmlSAXHandler *h); }
