// vostrel._vostrel: the C++ API of VostrelLib for Python, with the core compiled in. Texts come
// in as bytes (the package's Python layer encodes str first) and are never written; errors are
// ValueError (vostrel::Error is a std::invalid_argument).
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "vostrel/vostrel.hpp"

namespace py = pybind11;

namespace {

// The bytes of a bytes object, without a copy; the object outlives the call.
std::string_view View(const py::bytes& b) {
    char* data = nullptr;
    Py_ssize_t size = 0;
    if (PyBytes_AsStringAndSize(b.ptr(), &data, &size) != 0) throw py::error_already_set();
    return {data, static_cast<std::size_t>(size)};
}

std::string Text(const vostrel::DigestText& d) {
    return d.str();
}

}  // namespace

PYBIND11_MODULE(_vostrel, m) {
    m.doc() = "The C++ API of VostrelLib; use the vostrel package, which wraps it.";

    py::class_<vostrel::Key>(m, "Key")
        .def(py::init([](const py::bytes& raw) {
                 const std::string_view b = View(raw);
                 if (b.size() != 6) {
                     throw vostrel::Error("key: " + std::to_string(b.size()) +
                                          " bytes, expected exactly 6");
                 }
                 std::array<std::uint8_t, 6> bytes{};
                 for (std::size_t i = 0; i < 6; ++i) bytes[i] = static_cast<std::uint8_t>(b[i]);
                 return vostrel::Key(bytes);
             }),
             py::arg("raw"))
        .def_static("parse", [](const py::bytes& text) { return vostrel::Key::parse(View(text)); })
        .def_static("lenient",
                    [](const py::bytes& text) { return vostrel::Key::lenient(View(text)); })
        .def_property_readonly("bytes",
                               [](const vostrel::Key& k) {
                                   const auto& b = k.bytes();
                                   return py::bytes(reinterpret_cast<const char*>(b.data()),
                                                    b.size());
                               })
        .def_property_readonly("text", &vostrel::Key::text)
        .def("__eq__", [](const vostrel::Key& a, const vostrel::Key& b) { return a == b; })
        .def("__hash__", [](const vostrel::Key& k) {
            return py::hash(py::bytes(reinterpret_cast<const char*>(k.bytes().data()), 6));
        });

    m.attr("JOINED_FORM_ABOVE") = vostrel::kJoinedFormAbove;

    m.def("digest_text", [](const py::bytes& data, const std::optional<vostrel::Key>& key) {
        return Text(vostrel::digest_text(View(data), key));
    });
    m.def("change_string", [](const py::bytes& name, const py::bytes& password,
                              const std::optional<vostrel::Key>& key, std::int32_t version) {
        return Text(vostrel::change_string(View(name), View(password), key, version));
    });
    m.def("login_answer", [](const py::bytes& name, const py::bytes& password,
                             std::uint32_t challenge, const std::optional<vostrel::Key>& key,
                             std::int32_t version) {
        return Text(vostrel::login_answer(View(name), View(password), challenge, key, version));
    });
    m.def("verify_login_answer", [](const py::bytes& name, const py::bytes& password,
                                    std::uint32_t challenge, const std::optional<vostrel::Key>& key,
                                    std::int32_t version, const py::bytes& answer) {
        return vostrel::verify_login_answer(View(name), View(password), challenge, key, version,
                                            View(answer));
    });

    py::class_<vostrel::Digester>(m, "Digester")
        .def(py::init<const std::optional<vostrel::Key>&>(), py::arg("key") = std::nullopt)
        .def("update", [](vostrel::Digester& d, const py::bytes& data) { d.update(View(data)); })
        .def("finish", [](vostrel::Digester& d) { return Text(d.finish()); });

    py::class_<vostrel::CivilTime>(m, "CivilTime")
        .def(py::init<>())
        .def_readwrite("year", &vostrel::CivilTime::year)
        .def_readwrite("month", &vostrel::CivilTime::month)
        .def_readwrite("day", &vostrel::CivilTime::day)
        .def_readwrite("hour", &vostrel::CivilTime::hour)
        .def_readwrite("minute", &vostrel::CivilTime::minute)
        .def_readwrite("second", &vostrel::CivilTime::second)
        .def_readwrite("weekday", &vostrel::CivilTime::weekday)
        .def_readwrite("yearday", &vostrel::CivilTime::yearday);
    m.def("civil_from_seconds", &vostrel::civil_from_seconds);
    m.def("seconds_from_civil", &vostrel::seconds_from_civil);

    py::class_<vostrel::InfoWord>(m, "InfoWord")
        .def(py::init<>())
        .def_readwrite("flags", &vostrel::InfoWord::flags)
        .def_readwrite("dst_hours", &vostrel::InfoWord::dst_hours)
        .def_readwrite("zone_hours", &vostrel::InfoWord::zone_hours)
        .def_readwrite("millis", &vostrel::InfoWord::millis)
        .def_static("unpack", &vostrel::InfoWord::unpack)
        .def("pack", &vostrel::InfoWord::pack);
    m.attr("GOTO_FLAG") = vostrel::InfoWord::kGotoFlag;

    py::class_<vostrel::TimeU>(m, "TimeU")
        .def(py::init([](std::uint32_t info, std::int32_t seconds) {
            return vostrel::TimeU{info, seconds};
        }))
        .def_readonly("info", &vostrel::TimeU::info)
        .def_readonly("seconds", &vostrel::TimeU::seconds)
        .def("local_seconds", &vostrel::TimeU::local_seconds)
        .def_static("goto_time", &vostrel::TimeU::goto_time);

    m.def("bigtime_to_time_u", [](std::uint64_t value) {
        const vostrel::TimeU t = vostrel::BigTime{value}.to_time_u();
        return py::make_tuple(t.info, t.seconds);
    });
    m.def("format_iso8601_utc", &vostrel::format_iso8601_utc, py::arg("seconds"),
          py::arg("millis") = std::nullopt);
    m.def("format_iso8601_local", &vostrel::format_iso8601_local);
    m.def("parse_iso8601",
          [](const py::bytes& text) { return vostrel::parse_iso8601(View(text)); });
}
