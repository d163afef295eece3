// SPDX-License-Identifier: MIT
// vs_html._native: the filter and the stand-alone host as a Python extension. The package
// (python/vs_html/__init__.py) turns every kind of source into one of three this module opens:
// the document's bytes ("data"), a path in the file system's encoding ("path") or the
// descriptor of a regular file holding the document from its start ("fd").
//
// A document converts with the interpreter lock released, so that threads converting documents
// run at the same time; Python objects are made only while it is held. The calls of a document
// come from a conversion thread through a bounded queue of batches: the thread waits while the
// queue is full, so memory stays flat however long the document or one of its paragraphs is.
#include <pybind11/pybind11.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "charset_choice.h"
#include "document_record.h"
#include "filter_info.h"
#include "format_check.h"
#include "host.h"
#include "html_proc.h"
#include "vs_html_version.h"
#include "vw_entry.h"

namespace py = pybind11;

namespace {

// The exception classes, made once when the module is imported and kept for its lifetime.
struct Exceptions {
  PyObject* error = nullptr;
  PyObject* outOfMemory = nullptr;
  PyObject* readError = nullptr;
};
Exceptions exceptions;

py::str Utf8(const std::string& text) {
  PyObject* object = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()),
                                          "surrogateescape");
  if (object == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(object);
}

// The bytes of a str made by Utf8 (or of any str: what is not UTF-8 goes back through the
// surrogate escapes).
std::string BytesOf(const py::handle& text) {
  PyObject* bytes = PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogateescape");
  if (bytes == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::bytes>(bytes);
}

// A message may hold a path that is not UTF-8: its stray bytes become surrogate escapes.
[[noreturn]] void Raise(PyObject* type, const std::string& message) {
  PyErr_SetObject(type, Utf8(message).ptr());
  throw py::error_already_set();
}

[[noreturn]] void RaiseFailure(const vshost::ConvertStatus& status) {
  using Failure = vshost::ConvertStatus::Failure;
  PyObject* type = exceptions.error;
  if (status.failure == Failure::OutOfMemory) type = exceptions.outOfMemory;
  if (status.failure == Failure::Read) type = exceptions.readError;
  Raise(type, status.error);
}

// Runs work with the interpreter lock released, and takes it back outside any destructor: a
// daemon thread that takes it back while the interpreter ends is ended there (by unwinding its
// stack), and an unwinding that began in a destructor would abort the process.
template <typename Work>
void Unlocked(const Work& work) {
  PyThreadState* saved = PyEval_SaveThread();
  std::exception_ptr failure;
  try {
    work();
  } catch (...) {
    failure = std::current_exception();
  }
  PyEval_RestoreThread(saved);
  if (failure) std::rethrow_exception(failure);
}

// ---- sources ----

struct BlockCloser {
  void operator()(BlockFile* file) const { vshost::CloseBlock(file); }
};
using Block = std::unique_ptr<BlockFile, BlockCloser>;

// Opens a source; null with a message in error when it cannot be opened or read.
Block TryOpenSource(const std::string& kind, const py::object& value, std::string* error) {
  BlockFile* file = nullptr;
  if (kind == "data") {
    py::buffer_info view = py::buffer(value).request();
    if (view.ndim > 1 || view.itemsize != 1)
      throw py::type_error("the document's bytes must be a one-dimensional byte buffer");
    if (view.ndim == 1 && view.size > 1 && view.strides[0] != 1) {
      // A view with steps (memoryview(data)[::2], [::-1]) holds bytes that lie apart: they are
      // gathered first, as the run of memory from its first byte is not its bytes.
      const py::bytes gathered = py::reinterpret_steal<py::bytes>(PyBytes_FromObject(value.ptr()));
      if (!gathered) throw py::error_already_set();
      file = vshost::OpenMemoryBlock(PyBytes_AS_STRING(gathered.ptr()),
                                     static_cast<std::size_t>(PyBytes_GET_SIZE(gathered.ptr())));
    } else {
      file = vshost::OpenMemoryBlock(view.ptr, static_cast<std::size_t>(view.size));
    }
  } else if (kind == "path") {
    const std::string path = value.cast<py::bytes>();
    Unlocked([&] { file = vshost::OpenFileBlock(path, error); });
  } else if (kind == "fd") {
    const int fd = value.cast<int>();
    Unlocked([&] { file = vshost::SpoolToBlock(fd, error); });
    if (file == nullptr) *error = "cannot read the document: " + *error;
  } else {
    throw py::value_error("unknown kind of source '" + kind + "'");
  }
  return Block(file);
}

// The same, raising ReadError.
Block OpenSource(const std::string& kind, const py::object& value) {
  std::string error;
  Block file = TryOpenSource(kind, value, &error);
  if (!file) Raise(exceptions.readError, error);
  return file;
}

// ---- options ----

struct Settings {
  vshost::ConvertOptions convert;
  bool formatGiven = false;
  vshost::CharsetChoice charset;
  vshost::TextOptions text;
  std::uint32_t failAllocationFrom = 0;  // tests: make this allocation of the filter fail
};

void SetFormat(const py::object& format, Settings& s) {
  if (format.is_none()) return;
  const long value = format.cast<long>();
  for (const HtmlOverlayRec& row : HtmlOverlayId) {
    if (row.formatId == value) {
      if (!vshost::FormatConverts(row.formatId))
        throw py::value_error("format " + std::to_string(value) +
                              " converts nothing: the filter ends its documents at once");
      s.convert.formatId = row.formatId;
      s.formatGiven = true;
      return;
    }
  }
  throw py::value_error("bad format id " + std::to_string(value) +
                        ": not one of the ids of vs_html.info()['converting']");
}

void SetCharset(const py::object& charset, Settings& s) {
  if (charset.is_none()) return;
  const std::string name = charset.cast<std::string>();
  if (!vshost::ParseCharsetChoice(name, &s.charset))
    throw py::value_error("bad charset '" + name + "': one of " + vshost::CharsetChoiceNames());
}

void SetText(int width, const std::string& borders, bool links, bool properties, Settings& s) {
  if (width < 10 || width > 1000)
    throw py::value_error("bad width " + std::to_string(width) +
                          ": a number of columns from 10 to 1000");
  if (!vshost::ParseBorders(borders, &s.text.borders))
    throw py::value_error("bad borders '" + borders + "': auto, always or never");
  s.text.width = width;
  s.text.links = links;
  s.text.properties = properties;
}

Settings TextSettings(int width, const std::string& borders, bool links, bool properties,
                      const py::object& base, const py::object& charset,
                      const py::object& format, std::uint32_t failAllocationFrom) {
  Settings s;
  SetText(width, borders, links, properties, s);
  if (!base.is_none()) s.text.base = BytesOf(base);
  SetCharset(charset, s);
  SetFormat(format, s);
  s.failAllocationFrom = failAllocationFrom;
  return s;
}

void FailAllocationFrom(HtmlProc* proc, void* context) {
  proc->failAllocationFrom = *static_cast<const std::uint32_t*>(context);
}

// The options of one conversion of the file, which is left at its start.
vshost::ConvertOptions Prepare(BlockFile* file, Settings& s) {
  vshost::ConvertOptions options = s.convert;
  options.formatId = vshost::ChooseFormat(file, s.charset, s.formatGiven, options.formatId);
  if (s.failAllocationFrom != 0) {
    options.prepareInstance = &FailAllocationFrom;
    options.prepareContext = &s.failAllocationFrom;
  }
  return options;
}

// ---- text ----

py::str Text(const std::string& kind, const py::object& value, int width,
             const std::string& borders, bool links, bool properties, const py::object& base,
             const py::object& charset, const py::object& format,
             std::uint32_t failAllocationFrom) {
  Settings s = TextSettings(width, borders, links, properties, base, charset, format,
                            failAllocationFrom);
  Block file = OpenSource(kind, value);
  vshost::StringOutput out;
  vshost::ConvertStatus status;
  Unlocked([&] {
    const vshost::ConvertOptions options = Prepare(file.get(), s);
    vshost::TextWriter writer(out, s.text);
    status = vshost::Convert(file.get(), options, writer);
    writer.Finish();
    file.reset();
  });
  if (!status.ok) RaiseFailure(status);
  return Utf8(out.text);
}

// ---- records ----

py::dict RecordDict(const vshost::DocumentRecord& record) {
  py::dict out;
  PyObject* path = PyUnicode_DecodeFSDefaultAndSize(record.path.data(),
                                                    static_cast<Py_ssize_t>(record.path.size()));
  if (path == nullptr) throw py::error_already_set();
  out["path"] = py::reinterpret_steal<py::str>(path);
  out["charset"] = Utf8(record.charset);
  out["title"] = record.hasTitle ? py::object(Utf8(record.title)) : py::none();
  out["text"] = Utf8(record.text);
  py::list links;
  for (const std::string& link : record.links) links.append(Utf8(link));
  out["links"] = links;
  out["error"] = record.error.empty() ? py::none() : py::object(Utf8(record.error));
  return out;
}

py::dict Record(const std::string& kind, const py::object& value, const py::object& path,
                int width, const std::string& borders, bool links, const py::object& base,
                const py::object& charset, const py::object& format,
                std::uint32_t failAllocationFrom) {
  Settings s =
      TextSettings(width, borders, links, false, base, charset, format, failAllocationFrom);
  vshost::DocumentRecord record;
  record.path = path.is_none() ? std::string() : std::string(path.cast<py::bytes>());
  Block file = TryOpenSource(kind, value, &record.error);
  if (!file) return RecordDict(record);
  Unlocked([&] {
    const vshost::ConvertOptions options = Prepare(file.get(), s);
    record = vshost::ConvertToRecord(file.get(), record.path, options, s.text);
    file.reset();
  });
  return RecordDict(record);
}

py::str JsonLine(const py::dict& fields) {
  vshost::DocumentRecord record;
  auto field = [&](const char* key) -> py::object {
    if (!fields.contains(key)) throw py::key_error(std::string("a record has no '") + key + "'");
    return fields[key];
  };
  PyObject* path = PyUnicode_EncodeFSDefault(field("path").ptr());
  if (path == nullptr) throw py::error_already_set();
  record.path = py::reinterpret_steal<py::bytes>(path);
  record.charset = BytesOf(field("charset"));
  const py::object title = field("title");
  record.hasTitle = !title.is_none();
  if (record.hasTitle) record.title = BytesOf(title);
  record.text = BytesOf(field("text"));
  for (const py::handle link : field("links")) record.links.push_back(BytesOf(link));
  const py::object error = field("error");
  if (!error.is_none()) record.error = BytesOf(error);
  return Utf8(vshost::JsonLine(record));
}

// ---- calls ----

// What the conversion thread and the iterator share.
struct CallQueue {
  static constexpr std::size_t kBatch = 256;     // calls handed over at a time
  static constexpr std::size_t kMaxBatches = 4;  // batches waiting at most

  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::vector<vshost::HostCall>> batches;
  bool done = false;                    // the conversion has ended; status is set
  std::atomic<bool> cancelled = false;  // the iterator was closed: drop what comes
  vshost::ConvertStatus status;
};

// Hands the calls to the queue in batches, waiting while it is full.
class QueueConsumer final : public vshost::CallConsumer {
 public:
  explicit QueueConsumer(CallQueue& queue) : queue_(queue) { batch_.reserve(CallQueue::kBatch); }
  void Take(const vshost::HostCall& call) override {
    if (queue_.cancelled) return;
    batch_.push_back(call);
    if (batch_.size() >= CallQueue::kBatch) Hand();
  }
  bool Stopped() const override { return queue_.cancelled; }
  void Hand() {
    if (batch_.empty()) return;
    std::unique_lock<std::mutex> lock(queue_.mutex);
    queue_.changed.wait(lock, [&] {
      return queue_.cancelled || queue_.batches.size() < CallQueue::kMaxBatches;
    });
    if (!queue_.cancelled) {
      queue_.batches.push_back(std::move(batch_));
      queue_.changed.notify_all();
    }
    batch_ = {};
    batch_.reserve(CallQueue::kBatch);
  }

 private:
  CallQueue& queue_;
  std::vector<vshost::HostCall> batch_;
};

class CallStream {
 public:
  CallStream(const std::string& kind, const py::object& value, const py::object& charset,
             const py::object& format, bool stopAtBreaks, py::object factory,
             std::uint32_t failAllocationFrom)
      : factory_(std::move(factory)), queue_(std::make_shared<CallQueue>()) {
    tupleType_ = PyType_Check(factory_.ptr()) &&
                 PyType_IsSubtype(reinterpret_cast<PyTypeObject*>(factory_.ptr()), &PyTuple_Type);
    auto settings = std::make_shared<Settings>();
    SetCharset(charset, *settings);
    SetFormat(format, *settings);
    settings->convert.stopAtBreaks = stopAtBreaks;
    settings->failAllocationFrom = failAllocationFrom;
    Block file = OpenSource(kind, value);
    worker_ = std::thread(
        [queue = queue_, settings, file = std::shared_ptr<BlockFile>(file.release(), BlockCloser())] {
          QueueConsumer consumer(*queue);
          vshost::ConvertStatus status;
          try {
            const vshost::ConvertOptions options = Prepare(file.get(), *settings);
            status = vshost::Convert(file.get(), options, consumer);
            consumer.Hand();
          } catch (const std::bad_alloc&) {
            status.ok = false;
            status.failure = vshost::ConvertStatus::Failure::OutOfMemory;
            status.error = "out of memory";
          }
          std::lock_guard<std::mutex> lock(queue->mutex);
          queue->status = std::move(status);
          queue->done = true;
          queue->changed.notify_all();
        });
  }
  CallStream(const CallStream&) = delete;
  CallStream& operator=(const CallStream&) = delete;
  ~CallStream() { End(); }

  py::object Next() {
    const Taking taking(busy_);
    if (Forked()) {
      finished_ = true;
      Raise(exceptions.error, "the calls are taken in the process that began them: this one "
                              "was forked from it, without its conversion thread");
    }
    while (next_ >= batch_.size()) {
      if (finished_) throw py::stop_iteration();
      bool ended = false;
      Unlocked([&] {
        std::unique_lock<std::mutex> lock(queue_->mutex);
        queue_->changed.wait(lock, [&] { return queue_->done || !queue_->batches.empty(); });
        if (!queue_->batches.empty()) {
          batch_ = std::move(queue_->batches.front());
          queue_->batches.pop_front();
          queue_->changed.notify_all();
        } else {
          batch_.clear();
          ended = true;
        }
        next_ = 0;
      });
      if (ended) {
        finished_ = true;
        Join();
        if (!queue_->status.ok) RaiseFailure(queue_->status);
        throw py::stop_iteration();
      }
    }
    return MakeCall(batch_[next_++]);
  }

  // Ends the conversion early; the calls not yet taken are dropped.
  void Close() {
    const Taking taking(busy_);
    End();
  }

 private:
  // While one thread takes calls or ends the stream (the interpreter lock released as it
  // waits), another that tries is refused, as a generator refuses it.
  class Taking {
   public:
    explicit Taking(bool& busy) : busy_(busy) {
      if (busy_) throw py::value_error("the calls are being taken on another thread");
      busy_ = true;
    }
    ~Taking() { busy_ = false; }
    Taking(const Taking&) = delete;
    Taking& operator=(const Taking&) = delete;

   private:
    bool& busy_;
  };

  void End() {
    if (Forked()) {
      // The thread, and whoever held the queue's lock, stayed in the parent.
      finished_ = true;
      batch_.clear();
      if (worker_.joinable()) worker_.detach();
      return;
    }
    finished_ = true;
    batch_.clear();
    next_ = 0;
    if (!worker_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(queue_->mutex);
      queue_->cancelled = true;
      queue_->batches.clear();
      queue_->changed.notify_all();
    }
    Join();
  }

  bool Forked() const { return ::getpid() != pid_; }

  void Join() {
    if (!worker_.joinable()) return;
    Unlocked([&] { worker_.join(); });
  }

  static py::object Arg(const vshost::CallArg& arg) {
    switch (arg.kind) {
      case vshost::CallArg::Number:
        return py::int_(arg.value);
      case vshost::CallArg::Record: {
        py::tuple words(arg.words.size());
        for (std::size_t i = 0; i < arg.words.size(); ++i) words[i] = py::int_(arg.words[i]);
        return words;
      }
      case vshost::CallArg::NullRecord:
        return py::none();
      case vshost::CallArg::String8:
        return py::bytes(arg.text8);
      case vshost::CallArg::String16: {
        PyObject* text = PyUnicode_DecodeUTF16(
            reinterpret_cast<const char*>(arg.text16.data()),
            static_cast<Py_ssize_t>(arg.text16.size() * sizeof(char16_t)), "surrogatepass",
            nullptr);
        if (text == nullptr) throw py::error_already_set();
        return py::reinterpret_steal<py::object>(text);
      }
    }
    return py::none();
  }

  // The name of a call's routine, made once per routine id, which names one routine (a marker's is made each time).
  py::object Name(const vshost::HostCall& call) {
    if (call.routine <= 0 || call.routine >= 1024) return py::str(call.name);
    const auto id = static_cast<std::size_t>(call.routine);
    if (names_.size() <= id) names_.resize(id + 1);
    if (!names_[id]) names_[id] = py::str(call.name);
    return names_[id];
  }

  py::object MakeCall(const vshost::HostCall& call) {
    py::tuple args(call.args.size());
    for (std::size_t i = 0; i < call.args.size(); ++i) args[i] = Arg(call.args[i]);
    py::object result = call.hasResult ? py::object(py::int_(call.result)) : py::none();
    py::tuple fields = py::make_tuple(Name(call), std::move(args), std::move(result),
                                      call.routine);
    if (!tupleType_) return factory_(*fields);
    // A named tuple made as its own __new__ makes it, without running that in Python.
    PyObject* made = PyTuple_Type.tp_new(reinterpret_cast<PyTypeObject*>(factory_.ptr()),
                                         py::make_tuple(fields).ptr(), nullptr);
    if (made == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(made);
  }

  py::object factory_;  // makes a call's object from (name, args, result, routine)
  bool tupleType_ = false;  // the factory is a subclass of tuple
  std::vector<py::object> names_;  // by routine id
  std::shared_ptr<CallQueue> queue_;
  std::thread worker_;
  std::vector<vshost::HostCall> batch_;  // the batch being handed out
  std::size_t next_ = 0;
  bool finished_ = false;
  bool busy_ = false;  // see Taking; read and set with the interpreter lock held
  pid_t pid_ = ::getpid();  // the process whose thread converts
};

// ---- info ----

py::dict Info() {
  const vshost::FilterInfo info = vshost::QueryFilterInfo();
  py::dict queries;
  for (const vshost::InfoAnswer& answer : info.answers) {
    py::object value;
    switch (answer.kind) {
      case vshost::InfoAnswer::FormatIds: {
        py::tuple ids(answer.formatIds.size());
        for (std::size_t i = 0; i < answer.formatIds.size(); ++i) ids[i] = py::int_(answer.formatIds[i]);
        value = std::move(ids);
        break;
      }
      case vshost::InfoAnswer::Text:
        value = py::str(answer.text);
        break;
      case vshost::InfoAnswer::Number:
      case vshost::InfoAnswer::Word:
        value = py::int_(answer.value);
        break;
    }
    queries[py::int_(answer.query)] = value;
  }
  py::dict formats;
  py::list converting;
  for (const vshost::FormatRow& row : info.formats) {
    formats[py::int_(row.formatId)] = row.name;
    if (row.converts) converting.append(py::int_(row.formatId));
  }
  py::dict out;
  out["version"] = VS_HTML_VERSION_STRING;
  out["queries"] = queries;
  out["formats"] = formats;
  out["converting"] = py::tuple(converting);
  out["text"] = vshost::FilterInfoText(info);
  return out;
}

PyObject* NewException(py::module_& m, const char* name, PyObject* bases, const char* doc) {
  const std::string qualified = std::string("vs_html.") + name;
  PyObject* type = PyErr_NewExceptionWithDoc(qualified.c_str(), doc, bases, nullptr);
  if (type == nullptr) throw py::error_already_set();
  m.add_object(name, py::handle(type));  // the module keeps a reference; so does this one
  return type;
}

}  // namespace

PYBIND11_MODULE(_native, m) {
  m.doc() = "The vs_html filter and its stand-alone host (use the vs_html package).";
  m.attr("__version__") = VS_HTML_VERSION_STRING;

  exceptions.error = NewException(m, "Error", nullptr, "A document could not be converted.");
  exceptions.outOfMemory = NewException(
      m, "OutOfMemory", py::make_tuple(py::handle(exceptions.error), py::handle(PyExc_MemoryError)).ptr(),
      "The filter ran out of memory while it converted the document.");
  exceptions.readError = NewException(
      m, "ReadError", py::make_tuple(py::handle(exceptions.error), py::handle(PyExc_OSError)).ptr(),
      "The document could not be opened or read to its end.");

  m.def("text", &Text, py::arg("kind"), py::arg("value"), py::arg("width"), py::arg("borders"),
        py::arg("links"), py::arg("properties"), py::arg("base"), py::arg("charset"),
        py::arg("format"),
        py::arg("fail_allocation_from") = 0,
        "The document as plain UTF-8 text (see vs_html.text).");

  py::class_<CallStream>(m, "CallStream",
                         "The output calls of one document, converted as they are taken.")
      .def(py::init<const std::string&, const py::object&, const py::object&, const py::object&,
                    bool, py::object, std::uint32_t>(),
           py::arg("kind"), py::arg("value"), py::arg("charset"), py::arg("format"),
           py::arg("stop_at_breaks"), py::arg("factory"), py::arg("fail_allocation_from") = 0)
      .def("__iter__", [](py::object self) { return self; })
      .def("__next__", &CallStream::Next)
      .def("close", &CallStream::Close, "Ends the conversion; the calls not yet taken are dropped.")
      .def("__enter__", [](py::object self) { return self; })
      .def("__exit__", [](CallStream& self, py::args) {
        self.Close();
        return false;
      });

  m.def("record", &Record, py::arg("kind"), py::arg("value"), py::arg("path"), py::arg("width"),
        py::arg("borders"), py::arg("links"), py::arg("base"), py::arg("charset"),
        py::arg("format"),
        py::arg("fail_allocation_from") = 0,
        "The document's record as a dict (see vs_html.record).");
  m.def("json_line", &JsonLine, py::arg("record"),
        "A record as its line of JSON (see vs_html.json_line).");

  m.def("info", &Info, "The filter's identification (see vs_html.info).");
}
