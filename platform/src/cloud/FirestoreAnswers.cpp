#include <platform/FirestoreAnswers.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

namespace platform {

namespace {

// Nesting deeper than any document of ours is refused, not followed (as in from_firestore_fields).
constexpr int MAX_DEPTH = 32;

std::optional<int64_t> parse_int64(const std::string& text) {
    int64_t n = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc{} || ptr != text.data() + text.size()) return std::nullopt;
    return n;
}

// The SAX events of the answer, turned into documents by a stack of frames: each frame knows what
// the values at its place mean, and hands its finished value (or nothing, when it is not a valid
// one) to the frame below.
class AnswerReader final : public nlohmann::json_sax<Json> {
public:
    enum class Shape { Document, Query };
    explicit AnswerReader(Shape shape) : _shape(shape) { _frames.push_back(Frame{Top}); }

    bool ok() const { return _ok && _finished; }
    std::vector<StoredDocument>& documents() { return _documents; }

    bool null() override { return _scalar(Json(nullptr)); }
    bool boolean(bool v) override { return _scalar(Json(v)); }
    bool number_integer(number_integer_t v) override { return _scalar(Json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return _scalar(Json(v)); }
    bool number_float(number_float_t v, const string_t&) override { return _scalar(Json(v)); }
    // Copied, not moved: the lexer keeps its buffer for the next text. Only a document's name and a
    // typed value's payload keep theirs; anywhere else a text means no more than any other scalar.
    bool string(string_t& v) override {
        const Frame& f = _frames.back();
        if (f.type == Value || (f.type == Doc && f.key == "name")) return _scalar(Json(v));
        return _scalar(Json(nullptr));
    }
    bool binary(binary_t&) override { return _scalar(Json(nullptr)); }
    bool key(string_t& k) override {
        Frame& f = _frames.back();
        if (f.type == Skip) return true;
        f.key = k;
        ++f.members;
        return true;
    }
    bool start_object(std::size_t) override { return _begin(true); }
    bool start_array(std::size_t) override { return _begin(false); }
    bool end_object() override { return _end(); }
    bool end_array() override { return _end(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        _ok = false;
        return false;
    }

private:
    enum Type {
        Top,      // the whole answer
        Entries,  // a runQuery answer's list
        Entry,    // {"document": …, "readTime": …}
        Doc,      // {"name": …, "fields": {…}, …}
        Fields,   // field name to typed value
        Value,    // {"<kind>Value": payload}
        List,     // an arrayValue's {"values": […]}
        Items,    // the values of a list
        Map,      // a mapValue's {"fields": {…}}
        Point,    // a geoPointValue
        Skip,     // anything else, skipped whole
    };
    struct Frame {
        Type type;
        int depth = 0;
        std::string key = {};  // the member being read
        int members = 0;  // members seen (a typed value has exactly one)
        bool valid = true;
        bool has_value = false;
        Json value = {};  // what the frame builds
        int skip_depth = 0;
    };

    void _push(Type type, int depth, Json value = {}) {
        Frame f{type, depth};
        f.value = std::move(value);
        if (type == Skip) f.skip_depth = 1;
        _frames.push_back(std::move(f));
    }

    // A scalar where a frame expects something: taken, or it spoils the value it belongs to.
    bool _scalar(Json v) {
        Frame& f = _frames.back();
        switch (f.type) {
            case Top:
                _finished = true;
                _ok = false;  // neither a document nor a list
                return true;
            case Doc:
                if (f.key == "name" && v.is_string()) {
                    f.value = std::move(v);
                    f.has_value = true;
                }
                return true;
            case Value:
                _payload(f, std::move(v));
                return true;
            case Point:
                if (v.is_number() && (f.key == "latitude" || f.key == "longitude")) f.value[f.key] = v.get<double>();
                return true;
            case List:
                if (f.key == "values") f.valid = false;  // a list's values must be a list
                return true;
            case Map:
                if (f.key == "fields") f.valid = false;
                return true;
            case Items:
                f.valid = false;  // an item that is no typed value spoils the list
                return true;
            case Entries:
            case Entry:
            case Fields:
            case Skip:
                return true;
        }
        return true;
    }

    // The scalar payload of a typed value, by its kind.
    static void _payload(Frame& f, Json v) {
        if (f.members != 1) {
            f.valid = false;
            return;
        }
        const std::string& kind = f.key;
        f.has_value = true;
        if (kind == "nullValue") {
            f.value = nullptr;
        } else if (kind == "booleanValue" && v.is_boolean()) {
            f.value = std::move(v);
        } else if ((kind == "stringValue" || kind == "timestampValue" || kind == "bytesValue" || kind == "referenceValue") &&
                   v.is_string()) {
            f.value = std::move(v);
        } else if (kind == "integerValue") {
            // Decimal text on the wire; some servers send a bare number, which is taken when it is whole.
            if (v.is_string()) {
                if (auto n = parse_int64(v.get_ref<const std::string&>()))
                    f.value = *n;
                else
                    f.valid = false;
            } else if (v.is_number_unsigned()) {
                if (v.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
                    f.value = v.get<int64_t>();
                else
                    f.valid = false;
            } else if (v.is_number_integer()) {
                f.value = v.get<int64_t>();
            } else {
                f.valid = false;
            }
        } else if (kind == "doubleValue") {
            if (v.is_number()) {
                f.value = v.get<double>();
            } else if (v.is_string() && v.get_ref<const std::string&>() == "NaN") {
                f.value = std::numeric_limits<double>::quiet_NaN();
            } else if (v.is_string() && v.get_ref<const std::string&>() == "Infinity") {
                f.value = std::numeric_limits<double>::infinity();
            } else if (v.is_string() && v.get_ref<const std::string&>() == "-Infinity") {
                f.value = -std::numeric_limits<double>::infinity();
            } else {
                f.valid = false;
            }
        } else {
            f.valid = false;
        }
    }

    bool _begin(bool object) {
        Frame& f = _frames.back();
        const int depth = f.depth;
        switch (f.type) {
            case Top:
                if (_shape == Shape::Query && !object)
                    _push(Entries, 0);
                else if (_shape == Shape::Document && object)
                    _push(Doc, 0);
                else {
                    _ok = false;
                    _push(Skip, 0);
                }
                return true;
            case Entries:
                _push(object ? Entry : Skip, 0);
                return true;
            case Entry:
                _push(object && f.key == "document" ? Doc : Skip, 0);
                return true;
            case Doc:
                if (object && f.key == "fields")
                    _push(Fields, 0, Json::object());
                else
                    _push(Skip, 0);
                return true;
            case Fields:
            case Items:
                if (object && depth <= MAX_DEPTH) {
                    _push(Value, depth);
                } else {
                    if (f.type == Items) f.valid = false;
                    _push(Skip, 0);
                }
                return true;
            case Value:
                if (f.members != 1) {
                    f.valid = false;
                    _push(Skip, 0);
                } else if (f.key == "nullValue") {
                    f.value = nullptr;  // whatever it carries
                    f.has_value = true;
                    _push(Skip, 0);
                } else if (object && f.key == "arrayValue") {
                    _push(List, depth, Json::array());
                } else if (object && f.key == "mapValue") {
                    _push(Map, depth, Json::object());
                } else if (object && f.key == "geoPointValue") {
                    _push(Point, depth, Json{{"latitude", 0.0}, {"longitude", 0.0}});
                } else {
                    f.valid = false;
                    _push(Skip, 0);
                }
                return true;
            case List:
                if (f.key != "values") {
                    _push(Skip, 0);
                } else if (object) {
                    f.valid = false;
                    _push(Skip, 0);
                } else {
                    _push(Items, depth + 1, Json::array());
                }
                return true;
            case Map:
                if (f.key != "fields") {
                    _push(Skip, 0);
                } else if (!object) {
                    f.valid = false;
                    _push(Skip, 0);
                } else {
                    _push(Fields, depth + 1, Json::object());
                }
                return true;
            case Point:
                _push(Skip, 0);
                return true;
            case Skip:
                ++f.skip_depth;
                return true;
        }
        return true;
    }

    bool _end() {
        Frame& f = _frames.back();
        if (f.type == Skip && --f.skip_depth > 0) return true;
        Frame done = std::move(f);
        _frames.pop_back();
        if (_frames.empty()) return false;  // more closed than opened: the lexer reports it first
        _finish(done, _frames.back());
        return true;
    }

    // A frame has ended: its value goes to the frame below.
    void _finish(Frame& done, Frame& parent) {
        std::optional<Json> value;
        switch (done.type) {
            case Value:
                if (done.members == 1 && done.valid && done.has_value) value = std::move(done.value);
                break;
            case List:
            case Map:
            case Point:
            case Items:
            case Fields:
                if (done.valid) value = std::move(done.value);
                break;
            case Doc: {
                if (!done.has_value) break;
                const std::string& full = done.value.get_ref<const std::string&>();
                StoredDocument d;
                d.id = full.substr(full.rfind('/') + 1);
                if (d.id.empty()) break;
                d.fields = std::move(_doc_fields);
                _documents.push_back(std::move(d));
                break;
            }
            case Entries:
            case Entry:
            case Skip:
            case Top:
                break;
        }
        if (done.type == Doc) _doc_fields = Json::object();  // the next document starts with none
        switch (parent.type) {
            case Top:
                _finished = true;
                if (done.type == Skip) _ok = false;
                if (_shape == Shape::Document && _documents.size() != 1) _ok = false;
                break;
            case Doc:
                // The fields of the document being read (kept aside: the frame's value holds its name).
                if (done.type == Fields && value) _doc_fields = std::move(*value);
                break;
            case Fields:
                if (done.type == Value && value) parent.value[parent.key] = std::move(*value);
                break;
            case Items:
                if (value)
                    parent.value.push_back(std::move(*value));
                else
                    parent.valid = false;
                break;
            case Value:
                if (value) {
                    parent.value = std::move(*value);
                    parent.has_value = true;
                } else if (parent.key != "nullValue") {
                    parent.valid = false;
                }
                break;
            case List:
            case Map:
                if (done.type == Items || done.type == Fields) {
                    if (value)
                        parent.value = std::move(*value);
                    else
                        parent.valid = false;
                }
                break;
            case Entries:
            case Entry:
            case Point:
            case Skip:
                break;
        }
    }

    Shape _shape;
    std::vector<Frame> _frames;
    std::vector<StoredDocument> _documents;
    Json _doc_fields = Json::object();
    bool _ok = true;
    bool _finished = false;
};

}  // namespace

std::optional<StoredDocument> read_document_answer(std::string_view body) {
    AnswerReader reader(AnswerReader::Shape::Document);
    if (!nlohmann::json::sax_parse(body, &reader) || !reader.ok()) return std::nullopt;
    return std::move(reader.documents().front());
}

std::optional<std::vector<StoredDocument>> read_query_answer(std::string_view body) {
    AnswerReader reader(AnswerReader::Shape::Query);
    if (!nlohmann::json::sax_parse(body, &reader) || !reader.ok()) return std::nullopt;
    return std::move(reader.documents());
}

}  // namespace platform
