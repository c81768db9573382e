// The readers of each format, made by openLog.
#pragma once

#include <memory>

#include "logs/reader.h"

namespace logs {

std::unique_ptr<LogReader> openBlf(std::unique_ptr<ByteSource> source, ReadOptions options);
std::unique_ptr<LogReader> openAsc(std::unique_ptr<ByteSource> source, ReadOptions options);
std::unique_ptr<LogReader> openCandump(std::unique_ptr<ByteSource> source, ReadOptions options);
std::unique_ptr<LogReader> openTrc(std::unique_ptr<ByteSource> source, ReadOptions options);

}  // namespace logs
