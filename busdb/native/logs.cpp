// busdb._codec's log readers: a LogReader reads a log through a Python binary
// file object, a chunk of frames per call, with the interpreter lock
// released while it parses (and taken again for each read of the file). A
// chunk's columns become numpy arrays that own the reader's buffers: no byte
// is copied.
#include "busdb/native/logs.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "logs/reader.h"

namespace py = pybind11;

namespace busdb {

namespace {

// The bytes of a Python binary file object, by readinto1 (one read of the
// underlying file, so a pipe gives what it has) or readinto. An exception a
// read raises ends the bytes and is kept, to be raised once the reader has
// returned.
class PythonFileSource : public logs::ByteSource {
public:
    explicit PythonFileSource(const py::object& file)
        : readinto_(py::hasattr(file, "readinto1") ? file.attr("readinto1") : file.attr("readinto")),
          size_(sizeOf(file)) {}

    std::uint64_t size() const override { return size_; }

    std::size_t read(char* out, std::size_t size) override {
        if (error_) return 0;
        py::gil_scoped_acquire locked;
        try {
            // Ctrl-C stops a long read here, once per read of the file.
            if (PyErr_CheckSignals() != 0) throw py::error_already_set();
            const py::memoryview view = py::memoryview::from_memory(out, static_cast<py::ssize_t>(size));
            const py::object got = readinto_(view);
            view.attr("release")();
            // None: a file in non-blocking mode with nothing to read; taken as the end.
            return got.is_none() ? 0 : std::min(got.cast<std::size_t>(), size);
        } catch (py::error_already_set& error) {
            error_ = std::move(error);
            problem_ = "the file cannot be read";
            return 0;
        }
    }

    // Raises what a read raised, if anything.
    void raiseError() {
        if (!error_) return;
        py::error_already_set error = std::move(*error_);
        error_.reset();
        throw error;
    }

private:
    // The size of the file behind a file object, where it has one (0 for a
    // pipe or an object in memory).
    static std::uint64_t sizeOf(const py::object& file) {
        try {
            const py::object status = py::module_::import("os").attr("fstat")(file.attr("fileno")());
            return py::module_::import("stat").attr("S_ISREG")(status.attr("st_mode")).cast<bool>()
                       ? status.attr("st_size").cast<std::uint64_t>()
                       : 0;
        } catch (py::error_already_set&) {
            return 0;
        }
    }

    py::object readinto_;
    std::uint64_t size_;
    std::optional<py::error_already_set> error_;
};

// One chunk of frames, each column a numpy array.
struct FrameChunk {
    py::object timestamp, channel, frame_id, is_extended_frame, is_remote_frame, is_error_frame, is_fd, bitrate_switch,
        error_state_indicator, is_rx, length, data;
    py::list diagnostics;
    std::uint64_t skipped = 0;
};

// The column's block as an array that gives it back to the pool when freed.
py::array columnArray(logs::PooledBlock block, const py::dtype& dtype, std::vector<py::ssize_t> shape) {
    if (!block.data()) return py::array(dtype, shape);
    auto* held = new logs::PooledBlock(std::move(block));
    const py::capsule owner(held, [](void* p) { delete static_cast<logs::PooledBlock*>(p); });
    return py::array(dtype, std::move(shape), held->data(), owner);
}

FrameChunk chunkOf(logs::FrameBatch& batch) {
    using Batch = logs::FrameBatch;
    const auto rows = static_cast<py::ssize_t>(batch.size());
    const auto width = static_cast<py::ssize_t>(batch.dataWidth());
    auto columns = batch.takeColumns();
    const auto column = [&](Batch::Column which, const py::dtype& dtype) {
        return columnArray(std::move(columns[which]), dtype, {rows});
    };
    const py::dtype flag = py::dtype::of<bool>();
    FrameChunk chunk;
    chunk.timestamp = column(Batch::Timestamp, py::dtype::of<double>());
    chunk.channel = column(Batch::Channel, py::dtype::of<std::int32_t>());
    chunk.frame_id = column(Batch::FrameId, py::dtype::of<std::uint32_t>());
    chunk.is_extended_frame = column(Batch::Extended, flag);
    chunk.is_remote_frame = column(Batch::Remote, flag);
    chunk.is_error_frame = column(Batch::Error, flag);
    chunk.is_fd = column(Batch::Fd, flag);
    chunk.bitrate_switch = column(Batch::BitrateSwitch, flag);
    chunk.error_state_indicator = column(Batch::ErrorStateIndicator, flag);
    chunk.is_rx = column(Batch::Rx, flag);
    chunk.length = column(Batch::Length, py::dtype::of<std::uint8_t>());
    chunk.data = columnArray(std::move(columns[Batch::Data]), py::dtype::of<std::uint8_t>(), {rows, width});
    for (logs::Diagnostic& diagnostic : batch.diagnostics) chunk.diagnostics.append(py::cast(std::move(diagnostic)));
    chunk.skipped = batch.skipped;
    return chunk;
}

class LogReader {
public:
    LogReader(const py::object& file, const std::optional<std::string>& format, bool strict) {
        std::optional<logs::Format> chosen;
        if (format) {
            chosen = logs::formatNamed(*format);
            if (!chosen) throw py::value_error("unknown log format " + py::repr(py::str(*format)).cast<std::string>());
        }
        auto source = std::make_unique<PythonFileSource>(file);
        source_ = source.get();
        reader_ = logs::openLog(std::move(source), chosen, logs::ReadOptions{strict});
        source_->raiseError();
        if (!reader_) ended_ = true;
    }

    // The format read, or None when the start of the file shows none.
    std::optional<std::string> format() const {
        if (!reader_) return std::nullopt;
        return std::string(logs::formatName(reader_->format()));
    }

    std::vector<std::string> channelNames() const {
        return reader_ ? reader_->channelNames() : std::vector<std::string>();
    }

    // The next chunk of at most `maxFrames` frames; None once the log has ended.
    std::optional<FrameChunk> read(std::size_t maxFrames) {
        const std::unique_lock<std::mutex> lock(busy_, std::try_to_lock);
        if (!lock.owns_lock()) throw std::runtime_error("this log is being read in another thread");
        if (ended_) return std::nullopt;
        logs::FrameBatch batch;
        bool more = false;
        {
            const py::gil_scoped_release unlocked;
            more = reader_->read(batch, maxFrames);
        }
        ended_ = !more;
        source_->raiseError();
        return chunkOf(batch);
    }

private:
    std::unique_ptr<logs::LogReader> reader_;
    PythonFileSource* source_ = nullptr;  // owned by reader_
    std::mutex busy_;
    bool ended_ = false;
};

}  // namespace

void bindLogs(py::module_& m) {
    py::class_<logs::Diagnostic>(m, "LogDiagnostic")
        .def_readonly("line", &logs::Diagnostic::line)
        .def_readonly("column", &logs::Diagnostic::column)
        .def_readonly("offset", &logs::Diagnostic::offset)
        .def_readonly("message", &logs::Diagnostic::message);

    py::class_<FrameChunk>(m, "FrameChunk")
        .def_readonly("timestamp", &FrameChunk::timestamp)
        .def_readonly("channel", &FrameChunk::channel)
        .def_readonly("frame_id", &FrameChunk::frame_id)
        .def_readonly("is_extended_frame", &FrameChunk::is_extended_frame)
        .def_readonly("is_remote_frame", &FrameChunk::is_remote_frame)
        .def_readonly("is_error_frame", &FrameChunk::is_error_frame)
        .def_readonly("is_fd", &FrameChunk::is_fd)
        .def_readonly("bitrate_switch", &FrameChunk::bitrate_switch)
        .def_readonly("error_state_indicator", &FrameChunk::error_state_indicator)
        .def_readonly("is_rx", &FrameChunk::is_rx)
        .def_readonly("length", &FrameChunk::length)
        .def_readonly("data", &FrameChunk::data)
        .def_readonly("diagnostics", &FrameChunk::diagnostics)
        .def_readonly("skipped", &FrameChunk::skipped);

    py::class_<LogReader>(m, "LogReader")
        .def(py::init<const py::object&, const std::optional<std::string>&, bool>(), py::arg("file"),
             py::arg("format"), py::arg("strict"))
        .def_property_readonly("format", &LogReader::format)
        .def_property_readonly("channel_names", &LogReader::channelNames)
        .def("read", &LogReader::read, py::arg("max_frames"));
}

}  // namespace busdb
