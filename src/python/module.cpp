// vantok for Python: the module vantok._vantok, which the package vantok
// re-exports. Each call is one run of a command (vantok, vantok-list,
// vantok-join) on a system host and a console of its own, or one of the
// runs in memory, with the GIL released while the library works. The
// module keeps one thing for its life: the system's error texts (the
// user's locale), loaded once when it is imported and handed to each
// call's host, which only reads them, so any number of threads may call it
// at once. A listing comes back as the package's Listing
// (vantok/_listing.py), filled from the library's values, and a join's
// refusal as its JoinError (vantok/_errors.py). The package's functions
// (vantok/__init__.py) call these with their arguments as given.
//
// Names go to the library as the bytes the command line would give it:
// os.fspath, then os.fsencode for a str (surrogateescape, so that a name
// that is not UTF-8 keeps its bytes). Lines and names come back as str
// decoded as os.fsdecode decodes them.
#include <Python.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vantok/vantok.h"

namespace py = pybind11;

namespace {

// Console streams that keep what a run prints. A write that runs out of
// memory says so, as a failed write, and is reported once the run is over.
class KeptStreams final : public vantok::ConsoleStreams {
public:
    explicit KeptStreams(bool terminal = false) noexcept : terminal_(terminal) {}

    std::string_view lineEnd() const noexcept override { return "\n"; }
    bool standardOutputIsTerminal() noexcept override { return terminal_; }
    bool writeStandardOutput(std::string_view bytes) noexcept override { return keep(out, bytes); }
    bool writeStandardError(std::string_view bytes) noexcept override { return keep(err, bytes); }

    // Raises OutOfMemoryException when a write could not be kept.
    void requireKept() const {
        if (short_) {
            throw vantok::OutOfMemoryException();
        }
    }

    std::string out;
    std::string err;

private:
    bool keep(std::string& kept, std::string_view bytes) noexcept {
        try {
            kept.append(bytes);
            return true;
        } catch (const std::bad_alloc&) {
            short_ = true;
            return false;
        }
    }

    bool terminal_;
    bool short_ = false;
};

// What every call's system host uses for its error texts, loaded when the
// module is imported; only read after that, and released at the process's
// end, after every call.
std::shared_ptr<const vantok::SystemErrorTexts> errorTexts;

// The ident of Python's main thread, the only one that runs signal
// handlers.
unsigned long mainThread = 0;

std::unique_ptr<vantok::Host> systemHost() { return vantok::makeSystemHost(nullptr, errorTexts); }

// Python's signal handlers, run between the files of a call made on the
// main thread, so that Ctrl-C stops a long call there: what a handler
// raises (KeyboardInterrupt for SIGINT) is kept, the run is told to stop,
// and the call raises it once the run is over, with the results of the
// files done so far as its attribute results. Made and ended with the
// GIL held; pending() is asked without it.
class SignalCheck {
public:
    SignalCheck() noexcept : watching_(PyThread_get_thread_ident() == mainThread) {}
    SignalCheck(const SignalCheck&) = delete;
    SignalCheck& operator=(const SignalCheck&) = delete;
    ~SignalCheck() {
        Py_XDECREF(type_);
        Py_XDECREF(value_);
        Py_XDECREF(traceback_);
    }

    // Runs the handlers of the signals that have arrived, the GIL taken for
    // it; whether one has raised, now or before.
    bool pending() noexcept {
        if (!watching_ || type_ != nullptr) {
            return type_ != nullptr;
        }
        const PyGILState_STATE state = PyGILState_Ensure();
        if (PyErr_CheckSignals() != 0) {
            PyErr_Fetch(&type_, &value_, &traceback_);
            PyErr_NormalizeException(&type_, &value_, &traceback_);
        }
        PyGILState_Release(state);
        return type_ != nullptr;
    }

    // Raises what a handler raised, results attached, if one did.
    void raiseIfPending(const py::list& results) {
        if (type_ == nullptr) {
            return;
        }
        if (value_ != nullptr && PyObject_SetAttrString(value_, "results", results.ptr()) != 0) {
            throw py::error_already_set();
        }
        PyErr_Restore(std::exchange(type_, nullptr), std::exchange(value_, nullptr),
                      std::exchange(traceback_, nullptr));
        throw py::error_already_set();
    }

private:
    bool watching_;
    PyObject* type_ = nullptr;
    PyObject* value_ = nullptr;
    PyObject* traceback_ = nullptr;
};

[[noreturn]] void raiseMemoryError() {
    PyErr_NoMemory();
    throw py::error_already_set();
}

// text as os.fsdecode decodes it.
py::str decoded(std::string_view text) {
    PyObject* object =
        PyUnicode_DecodeFSDefaultAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
    if (object == nullptr) {
        throw py::error_already_set();
    }
    return py::reinterpret_steal<py::str>(object);
}

py::bytes bytesOf(std::string_view bytes) { return {bytes.data(), bytes.size()}; }

// OSError(code, text), as the subclass that Python makes of it for code.
[[noreturn]] void raiseOSError(int code, const py::str& text) {
    const py::object instance = py::reinterpret_borrow<py::object>(PyExc_OSError)(code, text);
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(instance.ptr())), instance.ptr());
    throw py::error_already_set();
}

[[noreturn]] void raiseOSError(const vantok::FileException& error) {
    raiseOSError(static_cast<int>(error.errorCode()), decoded(error.msg()));
}

// work(), with what the library raises past a command's own lines given to
// Python: memory exhaustion as MemoryError, a file's failure as OSError
// with its errno, anything else of the error family as RuntimeError with
// the text the command's "Error: " line would show.
template <typename Work>
auto libraryCall(Work work) -> decltype(work()) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        raiseMemoryError();
    } catch (const vantok::OutOfMemoryException&) {
        raiseMemoryError();
    } catch (const vantok::FileException& error) {
        raiseOSError(error);
    } catch (const vantok::Exception& error) {
        PyErr_SetObject(PyExc_RuntimeError, decoded(error.displayText()).ptr());
        throw py::error_already_set();
    }
}

std::string typeName(py::handle value) { return Py_TYPE(value.ptr())->tp_name; }

// A name argument as the command line would give it: os.fspath, and
// os.fsencode for a str. A zero byte, which no command-line argument can
// hold, is refused as os functions refuse it.
std::string nameBytes(py::handle value, const std::string& what) {
    PyObject* path = PyOS_FSPath(value.ptr());
    if (path == nullptr) {
        if (PyErr_ExceptionMatches(PyExc_TypeError) != 0) {
            PyErr_Clear();
            throw py::type_error(what + " must be str, bytes or os.PathLike, not " +
                                 typeName(value));
        }
        throw py::error_already_set();
    }
    py::object bytes = py::reinterpret_steal<py::object>(path);
    if (PyUnicode_Check(path) != 0) {
        PyObject* encoded = PyUnicode_EncodeFSDefault(path);
        if (encoded == nullptr) {
            throw py::error_already_set();
        }
        bytes = py::reinterpret_steal<py::object>(encoded);
    }
    char* data = nullptr;
    Py_ssize_t size = 0;
    if (PyBytes_AsStringAndSize(bytes.ptr(), &data, &size) != 0) {
        throw py::error_already_set();
    }
    std::string name(data, static_cast<std::size_t>(size));
    if (name.find('\0') != std::string::npos) {
        throw py::value_error(what + " holds a zero byte");
    }
    return name;
}

// The names of paths, an iterable; the first is path number first.
std::vector<std::string> nameList(const py::iterable& paths, const std::string& function,
                                  std::size_t first = 1) {
    std::vector<std::string> names;
    std::transform(paths.begin(), paths.end(), std::back_inserter(names), [&](py::handle path) {
        return nameBytes(path, function + ": path " + std::to_string(first + names.size()));
    });
    return names;
}

// A bytes-like argument's bytes, held (and a bytearray kept from resizing)
// for as long as the object lives.
class HeldBytes {
public:
    HeldBytes(py::handle value, const std::string& what) {
        if (PyObject_GetBuffer(value.ptr(), &view_, PyBUF_SIMPLE) != 0) {
            if (PyErr_ExceptionMatches(PyExc_TypeError) != 0) {
                PyErr_Clear();
                throw py::type_error(what + " must be a bytes-like object, not " + typeName(value));
            }
            throw py::error_already_set();
        }
    }
    HeldBytes(const HeldBytes&) = delete;
    HeldBytes& operator=(const HeldBytes&) = delete;
    ~HeldBytes() { PyBuffer_Release(&view_); }

    std::string_view bytes() const noexcept {
        return {static_cast<const char*>(view_.buf), static_cast<std::size_t>(view_.len)};
    }

private:
    Py_buffer view_{};
};

// The size of a file that data begins, as the page's calls take it: the
// data's length unless given; data must hold all of it or, for a larger
// file, at least the bytes that vantok reads.
std::uint64_t fileSize(const py::object& size, std::string_view data, const std::string& function) {
    if (size.is_none()) {
        return data.size();
    }
    if (PyLong_Check(size.ptr()) == 0 || PyBool_Check(size.ptr()) != 0) {
        throw py::type_error(function + ": size must be an int or None, not " + typeName(size));
    }
    if (PyObject_RichCompareBool(size.ptr(), py::int_(0).ptr(), Py_LT) == 1) {
        throw py::value_error(function + ": size must be a file size, from 0 up");
    }
    const std::uint64_t given = PyLong_AsUnsignedLongLong(size.ptr());
    if (PyErr_Occurred() != nullptr) {
        PyErr_Clear();
        throw py::value_error(function + ": size " + py::str(size).cast<std::string>() +
                              " is too large: a file holds at most 2**64 - 1 bytes");
    }
    const std::uint64_t needed =
        given < vantok::kContainerReadLimit ? given : vantok::kContainerReadLimit;
    if (data.size() < needed) {
        throw py::value_error(function +
                              ": data must begin a file of that size, up to READ_LIMIT bytes");
    }
    return given;
}

// What vantok reads of a file of size bytes that data begins.
std::string_view headOf(std::string_view data, std::uint64_t size) {
    const std::uint64_t count =
        std::min<std::uint64_t>({data.size(), vantok::kContainerReadLimit, size});
    return data.substr(0, static_cast<std::size_t>(count));
}

// ---------------------------------------------------------------------------
// The runs on the system's files.

// value as a Python object, or None when there is none.
template <typename Value, typename Convert>
py::object noneOr(const std::optional<Value>& value, Convert convert) {
    return value ? py::object(convert(*value)) : py::object(py::none());
}

py::object intOrNone(const auto& value) {
    return noneOr(value, [](auto count) { return py::int_(count); });
}

// code as Python's errno, None for 0, which stands for none.
py::object errnoOf(std::uint32_t code) {
    return code != 0 ? py::object(py::int_(code)) : py::object(py::none());
}

// One of the library's own words, which are ASCII.
py::str wordOf(std::string_view word) { return {word.data(), word.size()}; }

// A file as the system identifies it: (device, folder, name, exists).
py::tuple identityTuple(const vantok::FileIdentity& file) {
    return py::make_tuple(file.device, file.folder, decoded(file.name), file.exists);
}

template <typename Item, typename Convert>
py::tuple tupleOf(const std::vector<Item>& items, Convert convert) {
    py::tuple tuple(items.size());
    for (std::size_t k = 0; k < items.size(); ++k) {
        tuple[k] = convert(items[k]);
    }
    return tuple;
}

// Listings as the package's Listing values, with a Piece for each entry;
// files is the run's list, which names the earlier files that pieces
// overwrite.
class ListingObjects {
public:
    explicit ListingObjects(std::span<const std::string> files) : files_(files) {
        const py::module_ types = py::module_::import("vantok._listing");
        listingClass_ = types.attr("Listing");
        pieceClass_ = types.attr("Piece");
    }

    py::object listing(const vantok::Listing& listing) const {
        const bool cut = listing.outcome == vantok::Listing::Outcome::kCut;
        return listingClass_(
            py::arg("file") = decoded(listing.file),
            py::arg("size") = intOrNone(listing.reportedSize),
            py::arg("bytes_read") = intOrNone(listing.bytesRead),
            py::arg("outcome") = wordOf(vantok::outcomeText(listing.outcome)),
            py::arg("line") = noneOr(listing.line, decoded),
            py::arg("entries") = tupleOf(listing.entries, [](auto end) { return py::int_(end); }),
            py::arg("pieces") =
                tupleOf(listing.pieces, [this](const auto& one) { return piece(one); }),
            py::arg("unused") = cut ? py::object(py::int_(listing.unused)) : py::object(py::none()),
            py::arg("errno") = errnoOf(listing.errorCode));
    }

private:
    py::object piece(const vantok::PieceListing& piece) const {
        return pieceClass_(
            py::arg("name") = decoded(piece.name), py::arg("start") = piece.start,
            py::arg("end") = piece.end, py::arg("fate") = wordOf(vantok::fateText(piece.fate)),
            py::arg("breaks") = tupleOf(vantok::brokenRuleTexts(piece.breaks), wordOf),
            py::arg("lands_on") = noneOr(piece.landsOn, identityTuple),
            py::arg("overwrites") = noneOr(
                piece.overwrites, [this](std::size_t file) { return decoded(files_[file]); }),
            py::arg("uncertain") = decoded(piece.uncertain));
    }

    std::span<const std::string> files_;
    py::object listingClass_;
    py::object pieceClass_;
};

// One dry run over all the names it is given, handed out some listings at
// a time. The names come all at once: the run must know which later file
// reads an earlier one's piece. The package's generator takes it, one
// batch at a time.
class ListingStream {
public:
    ListingStream(const py::iterable& paths, const std::string& function)
        : names_(nameList(paths, function)) {}

    // The listings of the next count files, or fewer at the end: made with
    // the GIL released, the run made with the first batch.
    py::list take(std::size_t count);

private:
    std::vector<std::string> names_;
    std::unique_ptr<vantok::Host> host_;
    std::unique_ptr<vantok::ListingRun> run_;
};

py::list ListingStream::take(std::size_t count) {
    SignalCheck signals;
    const std::vector<vantok::Listing> listings = libraryCall([&] {
        const py::gil_scoped_release release;
        if (!run_) {
            host_ = systemHost();
            run_ = std::make_unique<vantok::ListingRun>(*host_, names_);
        }
        std::vector<vantok::Listing> found;
        while (found.size() < count && !run_->done() && !signals.pending()) {
            found.push_back(run_->next());
        }
        return found;
    });
    const ListingObjects objects(names_);
    py::list result;
    try {
        for (const vantok::Listing& listing : listings) {
            result.append(objects.listing(listing));
        }
    } catch (const py::error_already_set& error) {
        // Python code makes the values, and a signal's handler may raise
        // there too: the values made so far go with what it raised.
        error.value().attr("results") = result;
        throw;
    }
    signals.raiseIfPending(result);
    return result;
}

py::list listFiles(const py::args& paths) {
    return ListingStream(paths, "vantok.list").take(paths.size());
}

// Each file's outcome in a cut, as the run tells it after each file; the
// run stops there when a signal's handler has raised.
class KeptOutcomes final : public vantok::CutObserver {
public:
    explicit KeptOutcomes(SignalCheck& signals) noexcept : signals_(signals) {}

    Next fileDone(const vantok::CutOutcome& outcome) noexcept override {
        try {
            outcomes.push_back(outcome);
        } catch (const std::bad_alloc&) {
            short_ = true;
        }
        return signals_.pending() ? Next::kStop : Next::kGoOn;
    }

    // Raises OutOfMemoryException when an outcome could not be kept.
    void requireKept() const {
        if (short_) {
            throw vantok::OutOfMemoryException();
        }
    }

    std::vector<vantok::CutOutcome> outcomes;

private:
    SignalCheck& signals_;
    bool short_ = false;
};

// Cuts of names given a batch at a time, in order, on one host: a cut
// keeps nothing from one file to the next, so each batch is a run of its
// own. The package's generator feeds it.
class CutStream {
public:
    // The outcomes of cutting the names of paths, an iterable, with the
    // GIL released; the run stops after a file at a signal, whose handler's
    // exception is raised with the files' results done (from present) as
    // its attribute results.
    template <typename Present>
    py::list cut(const py::iterable& paths, const std::string& function, Present present);

private:
    std::size_t given_ = 0;
    std::unique_ptr<vantok::Host> host_;
};

template <typename Present>
py::list CutStream::cut(const py::iterable& paths, const std::string& function, Present present) {
    std::vector<std::string> args = {"vantok"};
    const std::vector<std::string> names = nameList(paths, function, given_ + 1);
    given_ += names.size();
    args.insert(args.end(), names.begin(), names.end());
    SignalCheck signals;
    const std::vector<vantok::CutOutcome> outcomes = libraryCall([&] {
        const py::gil_scoped_release release;
        if (!host_) {
            host_ = systemHost();
        }
        // The lines come from the run's outcomes; the console's copy of
        // them is not kept.
        KeptStreams streams;
        vantok::Console console(streams);
        KeptOutcomes kept(signals);
        vantok::runArguments(*host_, console, args, &kept);
        kept.requireKept();
        return std::move(kept.outcomes);
    });
    py::list result;
    for (std::size_t k = 0; k < outcomes.size(); ++k) {
        present(result, names[k], outcomes[k]);
    }
    signals.raiseIfPending(result);
    return result;
}

// vantok.cut's list: the lines printed.
py::list cutFiles(const py::args& paths) {
    return CutStream().cut(paths, "vantok.cut",
                           [](py::list& lines, const std::string&, const vantok::CutOutcome& cut) {
                               if (cut.line) {
                                   lines.append(decoded(*cut.line));
                               }
                           });
}

// A batch of vantok.cut_iter: the package's CutResult for each file.
py::list cutBatch(CutStream& stream, const py::iterable& paths) {
    const py::object resultClass = py::module_::import("vantok._listing").attr("CutResult");
    return stream.cut(
        paths, "vantok.cut_iter",
        [&](py::list& results, const std::string& name, const vantok::CutOutcome& cut) {
            results.append(
                resultClass(py::arg("file") = decoded(name),
                            py::arg("outcome") = wordOf(vantok::outcomeText(cut.outcome)),
                            py::arg("line") = noneOr(cut.line, decoded),
                            py::arg("pieces_written") = cut.piecesWritten,
                            py::arg("errno") = errnoOf(cut.errorCode)));
        });
}

// A join's refusal as the package's JoinError(text, errno, strerror,
// filename): an existing output with errno EEXIST and a text that names
// the argument force=True, a file's failure with the file, its error code
// and its reason, and the rest with vantok-join's text alone.
[[noreturn]] void raiseJoinError(const vantok::Exception& error) {
    const py::object joinError = py::module_::import("vantok._errors").attr("JoinError");
    py::object instance;
    if (const auto* exists = dynamic_cast<const vantok::OutputExistsError*>(&error)) {
        instance = joinError(decoded(vantok::displayName(exists->file()) +
                                     " already exists (force=True replaces it)"),
                             errnoOf(exists->errorCode()), py::str("already exists"),
                             decoded(exists->file()));
    } else if (const auto* fileError = dynamic_cast<const vantok::FileException*>(&error)) {
        instance = joinError(decoded(fileError->msg()), errnoOf(fileError->errorCode()),
                             decoded(fileError->reason()), decoded(fileError->file()));
    } else {
        instance = joinError(decoded(error.displayText()));
    }
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(instance.ptr())), instance.ptr());
    throw py::error_already_set();
}

// work(), a join, with its refusals raised as JoinError.
template <typename Work>
auto joinCall(Work work) -> decltype(work()) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        raiseMemoryError();
    } catch (const vantok::OutOfMemoryException&) {
        raiseMemoryError();
    } catch (const vantok::Exception& error) {
        raiseJoinError(error);
    }
}

// Writes bytes to a binary stream, a raw one too, which may take part of
// them at a time.
void writeWhole(const py::object& stream, const std::string& bytes) {
    const py::object write = stream.attr("write");
    const py::memoryview view =
        py::memoryview::from_memory(bytes.data(), static_cast<Py_ssize_t>(bytes.size()));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const py::object count = write(view[py::slice(static_cast<Py_ssize_t>(done),
                                                      static_cast<Py_ssize_t>(bytes.size()), 1)]);
        if (count.is_none()) {
            raiseOSError(EAGAIN, py::str("vantok.join: sys.stdout.buffer would block"));
        }
        done += count.cast<std::size_t>();
    }
}

void joinFiles(const py::object& baseValue, const py::object& outputValue,
               const py::object& force) {
    const std::string base = nameBytes(baseValue, "vantok.join: base");
    const std::string output = nameBytes(outputValue, "vantok.join: output");
    // Any truth value, as os functions take their flags.
    const int truth = PyObject_IsTrue(force.ptr());
    if (truth < 0) {
        throw py::error_already_set();
    }
    const bool mayReplace = truth == 1;
    // "-" is standard output, as for the command: here, sys.stdout's binary
    // buffer, so that a program's own redirection of sys.stdout holds.
    const bool toStandardOutput = output == "-";
    py::object stdoutText;
    py::object stdoutBinary;
    bool terminal = false;
    if (toStandardOutput) {
        stdoutText = py::module_::import("sys").attr("stdout");
        if (stdoutText.is_none() || !py::hasattr(stdoutText, "buffer")) {
            throw py::value_error(
                "vantok.join: output '-' is written to sys.stdout.buffer, and sys.stdout has none");
        }
        stdoutBinary = stdoutText.attr("buffer");
        terminal = py::bool_(stdoutText.attr("isatty")());
    }
    const std::string container = joinCall([&] {
        const py::gil_scoped_release release;
        const std::unique_ptr<vantok::Host> host = systemHost();
        KeptStreams streams(terminal);
        vantok::Console console(streams);
        vantok::joinFiles(*host, console, base, output, mayReplace);
        console.flushOutput();
        streams.requireKept();
        return std::move(streams.out);
    });
    if (toStandardOutput) {
        // What was printed as text before goes out first.
        stdoutText.attr("flush")();
        writeWhole(stdoutBinary, container);
        stdoutBinary.attr("flush")();
    }
}

// Tells a cut to stop after a file at a signal whose handler raised.
class StopAtSignal final : public vantok::CutObserver {
public:
    explicit StopAtSignal(SignalCheck& signals) noexcept : signals_(signals) {}

    Next fileDone(const vantok::CutOutcome& /*outcome*/) noexcept override {
        return signals_.pending() ? Next::kStop : Next::kGoOn;
    }

private:
    SignalCheck& signals_;
};

// What vantok-list's usage error says of operands, given beside
// --files0-from or not; empty when nothing is wrong with them.
py::str listOperandsProblem(const py::iterable& operands, bool fromList) {
    return decoded(vantok::listOperandsProblem(nameList(operands, "vantok list"), fromList));
}

// The job of a command once its arguments are read, on the system's files
// and the process's own standard streams: "cut" is vantok's run over
// operands, "list" vantok-list's (option: --json; over the names that
// list_file holds when it is given, as --files0-from=F) and "join"
// vantok-join's over BASE OUTPUT (option: --force). Returns the command's
// exit status; an error past the command's own lines is its last-resort
// report, "Error: " and its text on standard error, and status 1. A cut
// stops after a file at a signal whose handler raised, and raises that.
int runCommand(const std::string& command, const py::iterable& operands, bool option,
               const py::object& listFileValue) {
    if (command != "cut" && command != "list" && command != "join") {
        throw py::value_error("vantok.run_command: no command " + command);
    }
    const std::vector<std::string> names = nameList(operands, "vantok " + command);
    if (command == "join" && names.size() != 2) {
        throw py::value_error("vantok join: BASE and OUTPUT, not " + std::to_string(names.size()) +
                              " operands");
    }
    std::optional<std::string> listFile;
    if (!listFileValue.is_none()) {
        if (command != "list" || !names.empty()) {
            throw py::value_error("vantok.run_command: list_file goes with list and no operands");
        }
        listFile = nameBytes(listFileValue, "vantok list: list_file");
    }
    SignalCheck signals;
    int status = 1;
    {
        const py::gil_scoped_release release;
        const std::unique_ptr<vantok::Host> host = systemHost();
        vantok::Console console(*host);
        try {
            if (command == "cut") {
                std::vector<std::string> args = {"vantok"};
                args.insert(args.end(), names.begin(), names.end());
                StopAtSignal stop(signals);
                vantok::runArguments(*host, console, args, &stop);
                status = 0;
            } else if (listFile) {
                status = vantok::printListingsFrom(*host, console, *listFile, option);
            } else if (command == "list") {
                status = vantok::printListings(*host, console, names, option);
            } else {
                status = 0;
                try {
                    vantok::joinFiles(*host, console, names[0], names[1], option);
                } catch (const vantok::Exception& error) {
                    console.printErrorLine("vantok-join: " + std::string(error.displayText()));
                    status = 1;
                }
            }
        } catch (const vantok::Exception& error) {
            console.reportFatal(error.displayText());
            status = 1;
        } catch (const std::exception& error) {
            console.reportFatal(error.what());
            status = 1;
        }
        console.flushOutput();
    }
    signals.raiseIfPending(py::list());
    return status;
}

// ---------------------------------------------------------------------------
// The runs in memory.

py::object listBytes(const py::object& nameValue, const py::object& data, const py::object& size) {
    const std::string name = nameBytes(nameValue, "vantok.list_bytes: name");
    const HeldBytes held(data, "vantok.list_bytes: data");
    const std::uint64_t fileBytes = fileSize(size, held.bytes(), "vantok.list_bytes");
    const std::string_view head = headOf(held.bytes(), fileBytes);
    const std::array<vantok::MemoryFile, 1> files = {vantok::MemoryFile{name, head, fileBytes}};
    const vantok::Listing listing = libraryCall([&] {
        const py::gil_scoped_release release;
        return std::move(vantok::listInMemory(files).front());
    });
    const std::array<std::string, 1> names = {name};
    return ListingObjects(names).listing(listing);
}

py::tuple cutBytes(const py::object& nameValue, const py::object& data, const py::object& size) {
    const std::string name = nameBytes(nameValue, "vantok.cut_bytes: name");
    const HeldBytes held(data, "vantok.cut_bytes: data");
    const std::uint64_t fileBytes = fileSize(size, held.bytes(), "vantok.cut_bytes");
    const std::string_view head = headOf(held.bytes(), fileBytes);
    const vantok::CutInMemory cut = libraryCall([&] {
        const py::gil_scoped_release release;
        return vantok::cutInMemory(name, head, fileBytes);
    });
    py::list files;
    for (const auto& [file, bytes] : cut.files) {
        files.append(py::make_tuple(decoded(file), bytesOf(bytes)));
    }
    return py::make_tuple(cut.line ? py::object(decoded(*cut.line)) : py::object(py::none()),
                          files);
}

py::bytes joinBytes(const py::object& piecesValue, const py::object& baseValue) {
    const std::string base = nameBytes(baseValue, "vantok.join_bytes: base");
    const py::object sequence = py::reinterpret_steal<py::object>(
        PySequence_Fast(piecesValue.ptr(), "vantok.join_bytes: pieces must be a sequence"));
    if (!sequence) {
        throw py::error_already_set();
    }
    if (PySequence_Fast_GET_SIZE(sequence.ptr()) != static_cast<Py_ssize_t>(vantok::kPieceCount)) {
        throw py::value_error(
            "vantok.join_bytes: pieces must be a sequence of the 24 pieces, not " +
            std::to_string(PySequence_Fast_GET_SIZE(sequence.ptr())));
    }
    std::vector<std::unique_ptr<HeldBytes>> held;
    std::array<std::string_view, vantok::kPieceCount> pieces;
    for (std::size_t k = 0; k < vantok::kPieceCount; ++k) {
        held.push_back(std::make_unique<HeldBytes>(
            PySequence_Fast_GET_ITEM(sequence.ptr(), static_cast<Py_ssize_t>(k)),
            "vantok.join_bytes: piece " + std::to_string(k)));
        pieces[k] = held.back()->bytes();
    }
    const std::string container = joinCall([&] {
        const py::gil_scoped_release release;
        return vantok::joinInMemory(base, pieces);
    });
    return bytesOf(container);
}

py::str baseNameOf(const py::object& nameValue) {
    return decoded(vantok::baseName(nameBytes(nameValue, "vantok.base_name: name")));
}

}  // namespace

PYBIND11_MODULE(_vantok, module) {
    // The package's functions carry the signatures and the documentation.
    py::options options;
    options.disable_function_signatures();

    module.doc() = "The vantok commands' runs, for the package vantok, which calls them.";
    module.attr("__version__") = VANTOK_VERSION;
    module.attr("READ_LIMIT") = vantok::kContainerReadLimit;

    errorTexts = vantok::loadSystemErrorTexts();
    mainThread =
        py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();

    module.def("list", &listFiles, "vantok.list's run.");
    module.def("cut", &cutFiles, "vantok.cut's run.");
    py::class_<ListingStream>(module, "ListingStream", "vantok.list_iter's run.")
        .def(py::init<const py::iterable&, const std::string&>(), py::arg("paths"),
             py::arg("function"))
        .def("take", &ListingStream::take, py::arg("count"));
    py::class_<CutStream>(module, "CutStream", "vantok.cut_iter's runs.")
        .def(py::init<>())
        .def("cut", &cutBatch, py::arg("paths"));
    module.def("run_command", &runCommand, py::arg("command"), py::arg("operands"),
               py::arg("option"), py::arg("list_file") = py::none(),
               "The job of the command vantok, vantok-list or vantok-join.");
    module.def("list_operands_problem", &listOperandsProblem, py::arg("operands"),
               py::arg("from_list"), "What vantok-list's usage error says of its operands.");
    module.def("join", &joinFiles, py::arg("base"), py::arg("output"), py::arg("force"),
               "vantok.join's run.");
    module.def("list_bytes", &listBytes, py::arg("name"), py::arg("data"), py::arg("size"),
               "vantok.list_bytes's run.");
    module.def("cut_bytes", &cutBytes, py::arg("name"), py::arg("data"), py::arg("size"),
               "vantok.cut_bytes's run.");
    module.def("join_bytes", &joinBytes, py::arg("pieces"), py::arg("base"),
               "vantok.join_bytes's run.");
    module.def("base_name", &baseNameOf, py::arg("name"), "vantok.base_name's work.");
}
