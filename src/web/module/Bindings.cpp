// SPDX-License-Identifier: GPL-3.0-or-later
// The session as the page's script sees it (API.md): plain objects in, plain objects out, and
// nothing thrown, whatever the page passes.
#include <emscripten/bind.h>
#include <emscripten/val.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Session.h"
#include "config/TextRoutines.h"
#include "saving/EntryWriter.h"
#include "state/WorkState.h"

namespace kv::web {

namespace {

using emscripten::val;

// The module's files live in a folder of their own, the current one, so messages name a file as
// the member named it.
struct ModuleFolder {
  // Runs during static initialisation, when the module starts and before the page can make a
  // Session, so relative paths resolve inside this folder from the first call on.
  ModuleFolder() {
    mkdir("/kestrovane", 0700);
    // Should it fail, the files go to the root folder, which works as well.
    [[maybe_unused]] const int changed = chdir("/kestrovane");
  }
};
// Nothing reads this object; it exists only so that its constructor runs.
const ModuleFolder moduleFolder;

// Builds a script array by pushing each element in order, so the array keeps the vector's order
// and an empty vector gives an empty array.
template <class T>
val Array(const std::vector<T>& items) {
  val a = val::array();
  for (const T& item : items) a.call<void>("push", item);
  return a;
}

// Copies the three fixed entries into a vector so that Array can be reused.
val Strings3(const std::array<std::string, 3>& items) {
  return Array(std::vector<std::string>(items.begin(), items.end()));
}

// A copy the page owns, whatever the module's memory does next.
val Bytes(const std::vector<uint8_t>& bytes, const char* type) {
  // The memory view points straight into module memory without copying; constructing the named
  // typed array from it copies the bytes, so the result stays valid after the vector is freed or
  // memory grows.
  return val::global(type).new_(emscripten::typed_memory_view(bytes.size(), bytes.data()));
}

// Turns whatever the page passed into raw bytes: a string as it is, undefined or null as empty,
// and any other value through a Uint8Array.
std::string BytesIn(const val& data) {
  if (data.isString()) return data.as<std::string>();
  if (data.isUndefined() || data.isNull()) return {};
  // Copied once, straight into the string (a picture may be tens of megabytes): a Uint8Array as it
  // is, an ArrayBuffer through a view of it, anything else converted.
  const val type = val::global("Uint8Array");
  // A Uint8Array is used as it is; constructing one from an ArrayBuffer views the same bytes, and
  // from an array of numbers it converts each number.
  const val array = data.instanceof (type) ? data : type.new_(data);
  // The string is sized first and not touched again until the copy ends, because the view below
  // points at its buffer.
  std::string bytes(array["length"].as<size_t>(), '\0');
  // The typed array's set copies every element into the string's buffer in one pass, with no
  // per-byte calls across the boundary.
  val(emscripten::typed_memory_view(bytes.size(), reinterpret_cast<uint8_t*>(bytes.data())))
      .call<void>("set", array);
  return bytes;
}

// Numbers go through the script's String, so 1200 becomes "1200"; anything that is neither a
// string nor a number gives an empty string.
std::string Text(const val& o, const char* key) {
  const val v = o[key];
  if (v.isString()) return v.as<std::string>();
  if (v.isNumber()) return val::global("String")(v).as<std::string>();
  return {};
}

// Null is excluded because its typeof is also "object"; arrays still pass, while functions do not.
bool IsObject(const val& v) {
  return !v.isNull() && v.typeOf().as<std::string>() == "object";
}

// A missing or non-numeric field reads as 0 rather than throwing.
int Number(const val& o, const char* key) {
  const val v = o[key];
  return v.isNumber() ? v.as<int>() : 0;
}

bool Flag(const val& o, const char* key) {
  return o[key].as<bool>();
}

// A value that is not an object gives no rectangle; missing edges read as 0, so {left: 10, top:
// 20} becomes Rect{10, 20, 0, 0}.
std::optional<Rect> RectIn(const val& r) {
  if (!IsObject(r)) return std::nullopt;
  return Rect{Number(r, "left"), Number(r, "top"), Number(r, "right"), Number(r, "bottom")};
}

// Entries that are not strings become empty strings instead of being dropped, so the answer at
// index i still belongs to row i.
std::vector<std::string> Answers(const val& answers) {
  std::vector<std::string> out;
  if (!answers.isArray()) return out;
  const int n = answers["length"].as<int>();
  for (int i = 0; i < n; ++i) {
    const val a = answers[i];
    out.push_back(a.isString() ? a.as<std::string>() : std::string());
  }
  return out;
}

// Every step call returns this shape; StartOut and SaveOut add their own keys to it.
val ViewOut(const View& v) {
  val o = val::object();
  o.set("error", v.error);
  o.set("step", v.step);
  o.set("afterSave", v.afterSave);
  o.set("prompt", v.prompt);
  o.set("captions", Strings3(v.captions));
  o.set("hints", Strings3(v.hints));
  o.set("status", v.status);
  o.set("info", v.info);
  o.set("width", v.width);
  o.set("height", v.height);
  o.set("picture", v.picture);
  o.set("settingsValid", v.settingsValid);
  return o;
}

// Start and ApplySettings share this shape, so the page handles both answers with the same code.
val StartOut(const StartResult& r) {
  val o = ViewOut(r.view);
  o.set("showSettings", r.showSettings);
  o.set("noRules", r.noRules);
  o.set("missing", Array(r.missing));
  return o;
}

// The pixels are copied into a Uint8ClampedArray, the array type the page's ImageData expects.
val PixelsOut(const Pixels& p) {
  val o = val::object();
  o.set("width", p.width);
  o.set("height", p.height);
  o.set("data", Bytes(p.rgba, "Uint8ClampedArray"));
  o.set("error", p.error);
  return o;
}

// The calls, each on the page's one session.
val SetRules(Session& s, val data) {
  val o = val::object();
  o.set("error", s.SetRules(BytesIn(data)));
  return o;
}

val SetUserData(Session& s, val text) {
  val o = val::object();
  const Session::UserDataResult r = s.SetUserData(BytesIn(text));
  o.set("error", r.error);
  o.set("notes", Array(r.notes));
  return o;
}

// A date object from the page replaces the current local date, and any missing field reads as 0
// through Number.
val Start(Session& s, val date) {
  LocalDate today = CurrentLocalDate();
  if (IsObject(date)) today = {Number(date, "year"), Number(date, "month"), Number(date, "day")};
  return StartOut(s.Start(today));
}

val Settings(Session& s) {
  const SettingsView v = s.Settings();
  val o = val::object();
  o.set("memberNeeded", v.memberNeeded);
  o.set("memberLabel", v.memberLabel);
  o.set("member", v.member);
  o.set("width", v.width);
  o.set("height", v.height);
  o.set("size", v.size);
  o.set("defaultWidth", v.defaultWidth);
  o.set("defaultHeight", v.defaultHeight);
  o.set("defaultSize", v.defaultSize);
  o.set("clubLimitsLine", v.clubLimitsLine);
  o.set("showSetupPage", v.showSetupPage);
  o.set("best", v.best);
  o.set("formatLabel", v.formatLabel);
  o.set("fileNameTemplate", v.fileNameTemplate);
  o.set("valid", v.valid);
  o.set("missing", Array(v.missing));
  o.set("limitsLine", v.limitsLine);
  return o;
}

// Anything that is not an object passes no entries, so Session::ApplySettings still runs and
// changes no values; the width, height and size fields accept numbers as well as strings through
// Text.
val ApplySettings(Session& s, val e) {
  std::optional<SettingsEntries> entries;
  if (IsObject(e))
    entries = SettingsEntries{Text(e, "member"), Text(e, "width"),    Text(e, "height"),
                              Text(e, "size"),   Flag(e, "dontShow"), Flag(e, "best")};
  return StartOut(s.ApplySettings(entries));
}

val EntryForm(Session& s, val anyStep) {
  // isTrue applies the script's truthiness, so 1 or "yes" count as true and undefined counts as
  // false.
  const FormView f = s.EntryForm(anyStep.isTrue());
  val o = val::object();
  o.set("refusal", f.refusal);
  o.set("title", f.title);
  val rows = val::array();
  for (const FormRow& r : f.rows) {
    val row = val::object();
    row.set("kind", r.kind);
    row.set("label", r.label);
    row.set("text", r.text);
    row.set("hint", r.hint);
    row.set("choices", Array(r.choices));
    row.set("selected", r.selected);
    row.set("editable", r.editable);
    rows.call<void>("push", row);
  }
  o.set("rows", rows);
  o.set("focus", f.focus);
  o.set("saveCaption", f.saveCaption);
  o.set("saveHint", f.saveHint);
  o.set("cancelCaption", f.cancelCaption);
  o.set("cancelHint", f.cancelHint);
  return o;
}

val EntryName(Session& s, val answers) {
  const NameResult r = s.EntryName(Answers(answers));
  val o = val::object();
  o.set("name", r.name);
  o.set("message", r.message);
  o.set("row", r.row);
  return o;
}

val SaveOut(const SaveResult& r) {
  val o = ViewOut(r.view);
  o.set("saved", r.saved);
  o.set("fileName", r.fileName);
  o.set("bytes", Bytes(r.bytes, "Uint8Array"));
  o.set("copied", r.copied);
  // Cast to double so that the size reaches the page as a plain number.
  o.set("kb", double(r.kb));
  o.set("quality", r.quality);
  o.set("logLines", Array(r.logLines));
  return o;
}

// Save and SaveNow differ only in the flag passed to Session::Save.
val Save(Session& s, val answers) {
  return SaveOut(s.Save(Answers(answers), false));
}
val SaveNow(Session& s, val answers) {
  return SaveOut(s.Save(Answers(answers), true));
}

val Load(Session& s, val name, val bytes) {
  // A name that is not a string becomes empty, which Session::Load refuses as an illegal file.
  return ViewOut(s.Load(name.isString() ? name.as<std::string>() : std::string(), BytesIn(bytes)));
}
// The path names a file already in the module's file system, so no bytes cross from the page.
val LoadFile(Session& s, val name, val path) {
  return ViewOut(s.LoadFile(name.isString() ? name.as<std::string>() : std::string(),
                            path.isString() ? path.as<std::string>() : std::string()));
}
void SetScreen(Session& s, val w, val h) {
  // Values that are not numbers become 0.
  s.SetScreen(w.isNumber() ? w.as<int>() : 0, h.isNumber() ? h.as<int>() : 0);
}
val CurrentView(Session& s) {
  return ViewOut(s.CurrentView());
}
val ToCrop(Session& s) {
  return ViewOut(s.ToCrop());
}
val TurnLeft(Session& s) {
  return ViewOut(s.Turn(false));
}
val TurnRight(Session& s) {
  return ViewOut(s.Turn(true));
}
val Crop(Session& s, val r) {
  const std::optional<Rect> rect = RectIn(r);
  // Without a rectangle the crop gets an all-zero Rect and is not skipped.
  return ViewOut(s.Crop(rect.value_or(Rect{})));
}
val Fit(Session& s) {
  return ViewOut(s.Fit());
}
val Back(Session& s) {
  return ViewOut(s.Back());
}
val Keep(Session& s) {
  return ViewOut(s.Keep());
}
val Sharpen(Session& s, val level) {
  return ViewOut(s.Sharpen(level.isString() ? level.as<std::string>() : std::string()));
}
val DontSave(Session& s) {
  return ViewOut(s.DontSave());
}
val Help(Session& s) {
  return ViewOut(s.Help());
}
val Undo(Session& s) {
  return ViewOut(s.Undo());
}
val Clear(Session& s) {
  return ViewOut(s.Clear());
}
// When no rectangle is passed, the nullopt is kept, so the line describes the picture without a
// selection.
std::string InfoLine(Session& s, val r) {
  return s.Info(RectIn(r));
}
val PictureOut(Session& s, val w, val h) {
  return PixelsOut(s.Picture(w.isNumber() ? w.as<int>() : 0, h.isNumber() ? h.as<int>() : 0));
}
val RegionOut(Session& s, val r) {
  // As with Crop, a missing rectangle becomes an all-zero Rect.
  return PixelsOut(s.Region(RectIn(r).value_or(Rect{})));
}
std::string UserData(Session& s) {
  return s.UserData();
}
std::string Log(Session& s) {
  return s.Log();
}

std::string Version() {
  // Trim strips the title's surrounding whitespace before the page shows it.
  return Trim(VersionTitle);
}

}  // namespace

// Each wrapper takes the Session as its first parameter, so embind binds it as a method on the
// page's Session object; the script's camelCase names map to these wrappers.
EMSCRIPTEN_BINDINGS(kestrovane) {
  emscripten::class_<Session>("Session")
      .constructor<>()
      .function("setRules", &SetRules)
      .function("setUserData", &SetUserData)
      .function("start", &Start)
      .function("view", &CurrentView)
      .function("settings", &Settings)
      .function("applySettings", &ApplySettings)
      .function("userData", &UserData)
      .function("log", &Log)
      .function("load", &Load)
      .function("loadFile", &LoadFile)
      .function("setScreen", &SetScreen)
      .function("toCrop", &ToCrop)
      .function("turnLeft", &TurnLeft)
      .function("turnRight", &TurnRight)
      .function("crop", &Crop)
      .function("fit", &Fit)
      .function("back", &Back)
      .function("keep", &Keep)
      .function("sharpen", &Sharpen)
      .function("dontSave", &DontSave)
      .function("help", &Help)
      .function("undo", &Undo)
      .function("clear", &Clear)
      .function("info", &InfoLine)
      .function("entryForm", &EntryForm)
      .function("entryName", &EntryName)
      .function("save", &Save)
      .function("saveNow", &SaveNow)
      .function("pixels", &PictureOut)
      .function("region", &RegionOut);
  emscripten::function("version", &Version);
  // Bound directly from its own header, with no wrapper in this file.
  emscripten::function("overwriteQuestion", &OverwriteQuestion);
}

}  // namespace kv::web
