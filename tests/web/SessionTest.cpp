// SPDX-License-Identifier: GPL-3.0-or-later
// The browser page's session over the workflow: its entries are kestrovane-cli's for the same
// steps, its step buttons follow the window's, and bad files and texts give the program's messages
// and change nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "EntryJob.h"
#include "Options.h"
#include "PictureMakers.h"
#include "Session.h"
#include "Setup.h"
#include "TestFolder.h"

namespace kv::web {
namespace {

using test::Bytes;

const LocalDate Today{2026, 12, 17};

std::string RulesText(int width = 120, int height = 90, int size = 30) {
  return "width <= " + std::to_string(width) + " pixels\r\nheight <= " + std::to_string(height) +
         " pixels\r\nfile size <= " + std::to_string(size) +
         " kilobytes\r\n"
         "file name format = Format : #M_#N_#T\r\n#M = Member number : #member\r\n"
         "#N = Entry number : #number/2\r\n#T = Title : #title\r\nchange \" /_\r\n";
}

std::string AsText(const Bytes& b) {
  return std::string(b.begin(), b.end());
}

Bytes Photo(int width, int height, bool progressive = false) {
  test::JpegRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.progressive = progressive;
  recipe.sample = [](int x, int y, uint8_t* rgb) { test::PhotoLikeSample(x, y, rgb); };
  return test::MakeJpeg(recipe);
}

// What the page sends when the member changes nothing but the entry number.
std::vector<std::string> Answers(const FormView& form, const std::string& number) {
  std::vector<std::string> answers;
  for (const FormRow& row : form.rows) {
    if (row.kind == "number")
      answers.push_back(number);
    else if (!row.choices.empty() && row.selected >= 0)
      answers.push_back(row.choices[size_t(row.selected)]);
    else
      answers.push_back(row.text);
  }
  return answers;
}

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = test::FreshTestFolder("kv-session");
    session_.emplace(folder_.string() + "/");
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Rules, no user data, member 1234: step 1 ready.
  Session& Ready(bool best = false, const std::string& rules = RulesText()) {
    EXPECT_EQ(s().SetRules(rules), "");
    s().Start(Today);
    // The page's edits start with the club's limits.
    const SettingsView v = s().Settings();
    s().ApplySettings(SettingsEntries{"1234", std::to_string(v.defaultWidth),
                                      std::to_string(v.defaultHeight),
                                      std::to_string(v.defaultSize), true, best});
    EXPECT_TRUE(s().Settings().valid);
    return s();
  }
  Session& s() { return *session_; }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  std::string Write(const std::string& name, const Bytes& bytes) {
    std::ofstream(Path(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return Path(name);
  }

  std::filesystem::path folder_;
  std::optional<Session> session_;
};

struct StepsCase {
  const char* name;
  int width, height;
  bool progressive;
  const char* turn;  // "", "left" or "right"
  std::optional<Rect> crop;
  const char* sharpen;  // "", "low" or "high"
  bool best;
  int screen = 0;  // the screen's sides for a held picture; 0: the default screen
};

void PrintTo(const StepsCase& c, std::ostream* os) {
  *os << c.name;
}

class SessionEntryTest : public SessionTest, public ::testing::WithParamInterface<StepsCase> {};

// The page's steps and kestrovane-cli's options for the same steps write the same file.
TEST_P(SessionEntryTest, SameEntryAsTheCommandLine) {
  const StepsCase& c = GetParam();
  const Bytes photo = Photo(c.width, c.height, c.progressive);
  ASSERT_FALSE(photo.empty());
  Ready(c.best);
  if (c.screen) s().SetScreen(c.screen, c.screen);
  View v = s().Load("photo.jpg", AsText(photo));
  ASSERT_EQ(v.error, "");
  ASSERT_EQ(v.step, 2);
  EXPECT_EQ(s().Held().has_value(), c.screen != 0);
  EXPECT_EQ(v.width, c.width);
  if (std::string(c.turn) == "left") v = s().Turn(false);
  if (std::string(c.turn) == "right") v = s().Turn(true);
  v = s().ToCrop();
  ASSERT_EQ(v.step, 3);
  v = c.crop ? s().Crop(*c.crop) : s().Fit();
  ASSERT_EQ(v.error, "");
  ASSERT_EQ(v.step, 4);
  v = *c.sharpen ? s().Sharpen(c.sharpen) : s().Keep();
  ASSERT_EQ(v.step, 5);
  const SaveResult saved = s().Save(Answers(s().EntryForm(false), "07"), false);
  ASSERT_EQ(saved.view.error, "");
  ASSERT_TRUE(saved.saved);
  EXPECT_EQ(saved.fileName, "1234_07_photo.jpg");
  EXPECT_TRUE(saved.view.afterSave);
  EXPECT_EQ(saved.view.prompt, "Save the image again?");

  cli::CliOptions o;
  const std::string rules = RulesText();
  o.rulesPath = Write("rules.txt", Bytes(rules.begin(), rules.end()));
  o.noUserData = true;
  o.member = "1234";
  o.best = c.best;
  if (std::string(c.turn) == "left") o.turn = QuarterTurn::Anticlockwise;
  if (std::string(c.turn) == "right") o.turn = QuarterTurn::Clockwise;
  o.crop = c.crop;
  if (*c.sharpen)
    o.sharpen = std::string(c.sharpen) == "low" ? SharpenLevel::Low : SharpenLevel::High;
  o.answers = {{"#N", "07"}};
  std::filesystem::create_directories(folder_ / "cli");
  o.outFolder = Path("cli");
  const std::string picture = Write("photo.jpg", photo);
  const WorkState state = cli::PrepareState(o, Path("kestrovane-cli"));
  const cli::JobResult made = cli::MakeEntry(state, o, picture, {picture});
  ASSERT_EQ(made.error, "");
  std::ifstream in(made.entryPath, std::ios::binary);
  const Bytes expected{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(saved.bytes, expected);
  // The status line is the saved line the command line prints last; the log has the trial lines
  // it prints between the load's lines and that one.
  EXPECT_EQ(saved.view.status, made.lines.back());
  const size_t loadLines = 1 + s().State().PictureMetadata.notes.size();
  ASSERT_GT(made.lines.size(), loadLines + 1);
  EXPECT_EQ(saved.logLines,
            std::vector<std::string>(made.lines.begin() + long(loadLines), made.lines.end() - 1));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, SessionEntryTest,
    ::testing::Values(
        StepsCase{"Default", 400, 300, false, "", std::nullopt, "", false},
        StepsCase{"Best", 400, 300, false, "", std::nullopt, "", true},
        StepsCase{"TurnedLeft", 400, 300, false, "left", std::nullopt, "", false},
        StepsCase{"TurnedCroppedSharp", 400, 300, true, "right", Rect{20, 30, 260, 380}, "high",
                  false},
        StepsCase{"CroppedLowBest", 640, 480, false, "", Rect{100, 50, 500, 350}, "low", true},
        // Fitted from the file decoded again at half size: it must still be there.
        StepsCase{"BestFromAHalfSizeDecode", 640, 480, false, "", std::nullopt, "", true},
        StepsCase{"HeldTurnedCroppedSharp", 400, 300, true, "right", Rect{20, 30, 260, 380}, "high",
                  false, 40},
        StepsCase{"HeldTurnedBest", 640, 480, false, "left", std::nullopt, "low", true, 40},
        StepsCase{"HeldCroppedBest", 640, 480, false, "", Rect{10, 20, 630, 475}, "", true, 60}),
    [](const auto& info) { return std::string(info.param.name); });

// A small JPEG within every limit is handed back unchanged, and so is the entry on a second save.
TEST_F(SessionTest, ConformingPictureAndSecondSaveAreCopies) {
  const Bytes small = Photo(100, 75);
  ASSERT_LT(small.size(), 30u * 1024);
  Ready();
  ASSERT_EQ(s().Load("small.jpg", AsText(small)).error, "");
  s().ToCrop();
  s().Fit();
  s().Keep();
  const SaveResult first = s().Save(Answers(s().EntryForm(false), "01"), false);
  ASSERT_TRUE(first.saved) << first.view.error;
  EXPECT_TRUE(first.copied);
  EXPECT_EQ(first.bytes, small);
  const SaveResult again = s().Save(Answers(s().EntryForm(false), "02"), false);
  ASSERT_TRUE(again.saved) << again.view.error;
  EXPECT_EQ(again.fileName, "1234_02_small.jpg");
  EXPECT_EQ(again.bytes, small);
}

TEST_F(SessionTest, BadPicturesGiveTheProgramsMessageAndChangeNothing) {
  Ready();
  const Bytes photo = Photo(400, 300);
  ASSERT_EQ(s().Load("first.jpg", AsText(photo)).error, "");
  s().ToCrop();
  s().Fit();
  const View before = s().CurrentView();
  ASSERT_EQ(before.step, 4);
  const std::string logBefore = s().Log();

  Bytes cut(photo.begin(), photo.begin() + 200);
  const struct {
    const char* name;
    std::string bytes;
    const char* message;  // a part of it
  } bad[] = {
      {"photo.png", AsText(photo), "Illegal file photo.png"},
      {"noextension", AsText(photo), "Illegal file noextension"},
      {"text.jpg", "this is no picture", "text.jpg"},
      {"empty.bmp", "", "empty.bmp"},
      {"cut.jpg", AsText(cut), "cut.jpg"},
  };
  for (const auto& b : bad) {
    // Ctrl+L from step 4: a failed load shows step 2 with the picture as it was.
    const View v = s().Load(b.name, b.bytes);
    EXPECT_NE(v.error.find(b.message), std::string::npos) << b.name << ": " << v.error;
    EXPECT_EQ(v.width, before.width) << b.name;
    EXPECT_EQ(v.picture, before.picture) << b.name;
    EXPECT_EQ(v.status, before.status) << b.name;
    EXPECT_EQ(s().Log(), logBefore) << b.name;
  }
  // The refused picture files were only staged: nothing is left in the folder but the rules and
  // the picture in use (in a folder of its own).
  for (const auto& entry : std::filesystem::directory_iterator(folder_))
    EXPECT_EQ(entry.path().filename().string().rfind("kestrovane", 0), 0u) << entry.path();
}

TEST_F(SessionTest, RulesThatAreNoTextAreRefusedAndTheOldOnesKept) {
  ASSERT_EQ(s().SetRules(RulesText(200, 150, 40)), "");
  std::string binary = "width <= 99 pixels\r\n";
  binary += std::string("\0\0\xff\xfe\x01", 5);
  EXPECT_NE(s().SetRules(binary), "");
  s().Start(Today);
  EXPECT_EQ(s().Settings().defaultWidth, 200);
  EXPECT_EQ(s().Settings().defaultSize, 40);
}

TEST_F(SessionTest, RulesInEveryEncodingTheProgramReads) {
  const std::string utf8 = "\xEF\xBB\xBF" + RulesText();
  std::string utf16 = "\xFF\xFE";
  for (char c : RulesText()) utf16 += std::string{c, '\0'};
  for (const std::string& rules : {RulesText(), utf8, utf16}) {
    ASSERT_EQ(s().SetRules(rules), "");
    s().Start(Today);
    EXPECT_EQ(s().Settings().fileNameTemplate, "#M_#N_#T");
    EXPECT_EQ(s().Settings().defaultHeight, 90);
  }
}

// The browser keeps the user data text; a later session reads back what this one wrote.
TEST_F(SessionTest, UserDataRoundTripAndDamage) {
  Ready(/*best=*/true);
  s().ApplySettings(SettingsEntries{"77", "100", "80", "25", true, true});
  const std::string kept = s().UserData();
  ASSERT_NE(kept.find("77"), std::string::npos);

  Session later(folder_.string() + "/later-");
  ASSERT_EQ(later.SetRules(RulesText()), "");
  const Session::UserDataResult read = later.SetUserData(kept);
  EXPECT_EQ(read.error, "");
  EXPECT_TRUE(read.notes.empty());
  const StartResult start = later.Start(Today);
  const SettingsView v = later.Settings();
  EXPECT_EQ(v.member, "77");
  EXPECT_EQ(v.width, 100);
  EXPECT_EQ(v.size, 25);
  EXPECT_TRUE(v.best);
  EXPECT_FALSE(v.showSetupPage);
  EXPECT_EQ(start.view.step, 1);
  EXPECT_TRUE(start.view.settingsValid);

  // Cut before its end line: read as far as it goes, and the member is told.
  Session damaged(folder_.string() + "/damaged-");
  damaged.SetRules(RulesText());
  const Session::UserDataResult cut = damaged.SetUserData(kept.substr(0, kept.size() / 3));
  EXPECT_EQ(cut.error, "");
  ASSERT_FALSE(cut.notes.empty());
  EXPECT_NE(cut.notes[0].find("damaged-kestrovane-user.txt"), std::string::npos) << cut.notes[0];
}

TEST_F(SessionTest, MissingSettingsKeepStepOneIncomplete) {
  ASSERT_EQ(s().SetRules(RulesText()), "");
  const StartResult start = s().Start(Today);
  EXPECT_TRUE(start.showSettings);
  const StartResult applied = s().ApplySettings(SettingsEntries{"", "abc", "90", "30", false});
  EXPECT_FALSE(applied.view.settingsValid);
  EXPECT_EQ(applied.view.prompt, "Setup parameters need correction");
  EXPECT_EQ(applied.view.captions[0], "*");
  EXPECT_EQ(applied.missing,
            (std::vector<std::string>{"invalid member id", "invalid width limit"}));
  // Neither loading nor the shortcuts do anything while the settings are incomplete.
  const View load = s().Load("photo.jpg", AsText(Photo(40, 30)));
  EXPECT_EQ(load.step, 1);
  EXPECT_EQ(load.width, 0);
  EXPECT_EQ(s().Clear().step, 1);
  EXPECT_EQ(s().Save({}, true).saved, false);
}

// Undo and back take the picture back as the window's do; a button of another step does nothing.
TEST_F(SessionTest, UndoAndBackByStep) {
  Ready();
  s().Load("photo.jpg", AsText(Photo(400, 300)));
  EXPECT_EQ(s().Fit().step, 2);  // a step 3 button in step 2
  View v = s().Turn(true);
  EXPECT_EQ(v.width, 300);
  v = s().Undo();
  EXPECT_EQ(v.step, 2);
  EXPECT_EQ(v.width, 400);
  s().ToCrop();
  v = s().Crop({0, 0, 200, 300});
  EXPECT_EQ(v.step, 4);
  EXPECT_EQ(v.width, 60);
  v = s().Undo();
  EXPECT_EQ(v.step, 3);
  EXPECT_EQ(v.width, 400);
  EXPECT_NE(s().Log().find("undo crop"), std::string::npos);
  s().Fit();
  const int fitted = s().CurrentView().picture;
  v = s().Sharpen("high");
  EXPECT_NE(v.picture, fitted);
  v = s().Back();
  EXPECT_EQ(v.step, 4);
  EXPECT_EQ(v.width, 120);
  EXPECT_EQ(s().Sharpen("medium").error, "Sharpening is \"low\" or \"high\", not \"medium\"");
  EXPECT_EQ(s().CurrentView().step, 4);
}

// Ctrl+S in step 2: an oversized picture is fitted for the entry; a refused save puts it back.
TEST_F(SessionTest, SaveFromAnyStepFitsAndPutsBackOnRefusal) {
  Ready();
  s().Load("photo.jpg", AsText(Photo(400, 300)));
  const FormView form = s().EntryForm(true);
  ASSERT_EQ(form.refusal, "");
  EXPECT_NE(s().EntryForm(false).refusal, "");  // step 5's button refuses an oversized picture
  std::vector<std::string> answers = Answers(form, "x");  // not a number
  const SaveResult refused = s().Save(answers, true);
  EXPECT_FALSE(refused.saved);
  EXPECT_NE(refused.view.error, "");
  EXPECT_EQ(refused.view.width, 400);
  EXPECT_EQ(refused.view.step, 2);
  const SaveResult saved = s().Save(Answers(form, "03"), true);
  ASSERT_TRUE(saved.saved) << saved.view.error;
  EXPECT_EQ(saved.view.width, 120);
  EXPECT_EQ(saved.view.step, 5);
  EXPECT_EQ(saved.fileName, "1234_03_photo.jpg");
}

// The details form's edit rows carry the window's grey hints; the text and number rows start empty.
TEST_F(SessionTest, DetailsFormRowsCarryTheGreyHints) {
  Ready(false, RulesText() + "file name format = Format : #M_#N_#C_#T\r\n#C = Caption : #text\r\n");
  s().Load("photo.jpg", AsText(Photo(100, 75)));
  const FormView form = s().EntryForm(true);
  ASSERT_EQ(form.refusal, "");
  std::vector<std::vector<std::string>> rows;
  for (const FormRow& row : form.rows) rows.push_back({row.kind, row.text, row.hint});
  EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"member", "", ""},
                                                         {"number", "", "enter number"},
                                                         {"text", "", "enter text here"},
                                                         {"title", "photo", ""}}));
  EXPECT_EQ(form.focus, 1);
}

struct WrongAnswerCase {
  const char* name;
  const char* format;  // the rules' file name format line, "" for none
  std::vector<std::string> answers;
  std::string message;
  int row;  // the form opens again on this row; -1: the save ends
};

void PrintTo(const WrongAnswerCase& c, std::ostream* os) {
  *os << c.name;
}

class SessionWrongAnswerTest : public SessionTest,
                               public ::testing::WithParamInterface<WrongAnswerCase> {};

// A wrong answer names the row to correct, as the window's form focuses it; a fault of the rules
// themselves names none. The refused save changes nothing, and the corrected answer saves.
TEST_P(SessionWrongAnswerTest, NamesTheRowToCorrect) {
  const WrongAnswerCase& c = GetParam();
  std::string rules = RulesText();
  const size_t format = rules.find("file name format");
  rules.replace(format, rules.find("\r\n", format) + 2 - format, c.format);
  Ready(false, rules);
  s().Load("photo.jpg", AsText(Photo(400, 300)));
  const NameResult named = s().EntryName(c.answers);
  EXPECT_EQ(named.name, "");
  EXPECT_EQ(named.message, c.message);
  EXPECT_EQ(named.row, c.row);
  const SaveResult refused = s().Save(c.answers, true);
  EXPECT_FALSE(refused.saved);
  EXPECT_EQ(refused.view.error, c.message);
  EXPECT_EQ(refused.view.width, 400);  // the fit for the entry is taken back
  EXPECT_EQ(refused.view.step, 2);
  if (c.row < 0) return;
  std::vector<std::string> corrected = {"1234", "07", "Red rose"};
  const SaveResult saved = s().Save(corrected, true);
  EXPECT_TRUE(saved.saved) << saved.view.error;
  EXPECT_EQ(saved.fileName, "1234_07_Red_rose.jpg");
}

constexpr const char* Format = "file name format = Format : #M_#N_#T\r\n";
constexpr const char* Refused = " cannot contain / \\ : * ? \" < > or | characters";

INSTANTIATE_TEST_SUITE_P(
    ByAnswer, SessionWrongAnswerTest,
    ::testing::Values(
        WrongAnswerCase{"MemberMissing",
                        Format,
                        {"", "07", "Red rose"},
                        "Value for \"Member number\" missing",
                        0},
        WrongAnswerCase{"NotANumber",
                        Format,
                        {"1234", "x", "Red rose"},
                        "Value for \"Entry number\" not a number",
                        1},
        WrongAnswerCase{"OneDigit", Format, {"1234", "7", "Red rose"}, "Number not 2 digits", 1},
        WrongAnswerCase{
            "TitleMissing", Format, {"1234", "07", " "}, "Value for \"Title\" missing", 2},
        WrongAnswerCase{"SlashInTheAnswer",
                        Format,
                        {"1234", "07", "Red\\rose"},
                        std::string("File name \"1234_07_Red\\rose.jpg\"") + Refused,
                        2},
        // The template's own text, the rules or their absence: no answer can mend them.
        WrongAnswerCase{"SlashInTheTemplate",
                        "file name format = Format : #M/#N_#T\r\n",
                        {"1234", "07", "Red rose"},
                        std::string("File name \"1234/07_Red_rose.jpg\"") + Refused,
                        -1},
        WrongAnswerCase{"NoFileFormat", "", {"1234", "07", "Red rose"}, "No file format", -1},
        WrongAnswerCase{"ParameterError",
                        "file name format = Format : #M_#N_#X\r\n",
                        {"1234", "07", "Red rose"},
                        "Parameter error",
                        -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionTest, EntryOverTheSizeLimitIsNotMadeAndSaysSo) {
  Ready(false, RulesText(400, 300, 1));
  s().Load("photo.jpg", AsText(Photo(400, 300)));
  s().ToCrop();
  s().Fit();
  s().Keep();
  const SaveResult r = s().Save(Answers(s().EntryForm(false), "01"), false);
  EXPECT_FALSE(r.saved);
  EXPECT_TRUE(r.bytes.empty());
  EXPECT_NE(r.view.error.find("Best quality (on the settings page) may meet the limit."),
            std::string::npos)
      << r.view.error;
  EXPECT_EQ(r.view.step, 5);
  EXPECT_FALSE(r.view.afterSave);
}

// A picture held reduced (400 x 300 on a 40 x 30 screen, an eighth) is shown, turned, undone and
// zoomed with the full picture's numbers; its pixels come from the copy or, zoomed, the file.
TEST_F(SessionTest, HeldPictureStepsUndoAndZoomWithTheFullNumbers) {
  const Bytes photo = Photo(400, 300);
  Ready();
  Session whole(folder_.string() + "/whole-");
  whole.SetRules(RulesText());
  whole.Start(Today);
  whole.ApplySettings(SettingsEntries{"1234", "120", "90", "30", true, false});
  ASSERT_EQ(whole.Load("photo.jpg", AsText(photo)).error, "");
  ASSERT_FALSE(whole.Held().has_value());

  s().SetScreen(40, 30);
  View v = s().Load("photo.jpg", AsText(photo));
  ASSERT_TRUE(s().Held().has_value());
  EXPECT_EQ(s().State().WorkBitmap->Width(), 50);  // what is held
  EXPECT_EQ(v.width, 400);
  EXPECT_EQ(v.info, whole.CurrentView().info);
  EXPECT_EQ(s().Info(Rect{0, 0, 120, 90}), whole.Info(Rect{0, 0, 120, 90}));
  const Pixels shown = s().Picture(1000, 1000);  // the full size, never enlarged beyond it
  EXPECT_EQ(shown.width, 400);
  EXPECT_EQ(shown.height, 300);
  EXPECT_EQ(s().Picture(40, 40).height, 30);

  const int first = v.picture;
  v = s().Turn(true);
  EXPECT_EQ(v.width, 300);
  EXPECT_NE(v.picture, first);
  whole.Turn(true);
  const Rect zoom{290, 0, 310, 12};  // across the right edge
  const Pixels fromFile = s().Region(zoom);
  EXPECT_EQ(fromFile.error, "");
  EXPECT_EQ(fromFile.width, 10);
  EXPECT_EQ(fromFile.rgba, whole.Region(zoom).rgba);
  v = s().Undo();
  EXPECT_EQ(v.width, 400);
  EXPECT_TRUE(s().Held()->turns.empty());
  whole.Undo();
  EXPECT_EQ(s().Region({0, 0, 5, 5}).rgba, whole.Region({0, 0, 5, 5}).rgba);

  s().ToCrop();
  EXPECT_EQ(s().State().CropRect, (Rect{0, 0, 400, 300}));
  v = s().Crop({0, 0, 200, 300});
  EXPECT_EQ(v.step, 4);
  EXPECT_EQ(v.width, 60);
  EXPECT_FALSE(s().Held().has_value());
  v = s().Undo();
  EXPECT_EQ(v.step, 3);
  EXPECT_EQ(v.width, 400);
  ASSERT_TRUE(s().Held().has_value());
  EXPECT_EQ(s().State().WorkBitmap, s().Held()->display);
  v = s().Fit();
  EXPECT_EQ(v.width, 120);
  s().Keep();
  v = s().Back();
  EXPECT_EQ(v.step, 4);
  EXPECT_EQ(v.width, 120);
}

// The page's file read in place: left as it is; a file that changes before the fit is refused in
// the member's words, and the picture stays as shown.
TEST_F(SessionTest, FileReadInPlaceAndChangedBetweenSteps) {
  Ready();
  s().SetScreen(40, 30);
  std::filesystem::create_directories(folder_ / "mounted");
  const Bytes photo = Photo(400, 300);
  const std::string path = Write("mounted/photo.jpg", photo);
  View v = s().LoadFile("photo.jpg", path);
  ASSERT_EQ(v.error, "");
  ASSERT_TRUE(s().Held().has_value());
  EXPECT_EQ(v.status.rfind("FILE \"photo.jpg\" LOADED", 0), 0u) << v.status;
  EXPECT_EQ(s().State().PicturePath, Path("photo.jpg"));
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), {}), photo);  // read, never written

  Write("mounted/photo.jpg", Photo(400, 299));
  const std::string changed = "Cannot read picture file \"" + Path("photo.jpg") +
                              "\": the file has changed since it was loaded";
  EXPECT_EQ(s().Region({0, 0, 4, 4}).error, changed);
  s().ToCrop();
  v = s().Fit();
  EXPECT_EQ(v.error, changed);
  EXPECT_EQ(v.step, 3);
  EXPECT_EQ(v.width, 400);
  EXPECT_TRUE(s().Held().has_value());
  const SaveResult refused = s().Save(Answers(s().EntryForm(true), "04"), true);
  EXPECT_FALSE(refused.saved);
  EXPECT_EQ(refused.view.error, changed);
  EXPECT_EQ(refused.view.width, 400);
  EXPECT_TRUE(s().Held().has_value());

  // A damaged file read in place: the message names it as the member picked it (in the session's
  // folder, not where it was read).
  const std::string cut = Write("mounted/cut.jpg", Bytes(photo.begin(), photo.begin() + 700));
  v = s().LoadFile("cut.jpg", cut);
  EXPECT_EQ(v.error.rfind("Cannot read picture file \"" + Path("cut.jpg") + "\": ", 0), 0u)
      << v.error;
  EXPECT_EQ(v.width, 400);
  EXPECT_EQ(s().State().PictureName, "photo.jpg");
}

// A fit that fails because the file changed after a turn leaves step 2's undo as it was: back in
// step 2, Ctrl+Z still takes the turn back.
TEST_F(SessionTest, FailedFitOfAHeldPictureKeepsTheTurnsUndo) {
  Ready();
  s().SetScreen(40, 30);
  std::filesystem::create_directories(folder_ / "mounted");
  const std::string path = Write("mounted/photo.jpg", Photo(400, 300));
  ASSERT_EQ(s().LoadFile("photo.jpg", path).error, "");
  ASSERT_TRUE(s().Held().has_value());
  EXPECT_EQ(s().Turn(true).width, 300);
  s().ToCrop();
  Write("mounted/photo.jpg", Photo(400, 299));
  for (const bool crop : {true, false}) {
    const View failed = crop ? s().Crop({0, 0, 150, 300}) : s().Fit();
    EXPECT_NE(failed.error, "");
    EXPECT_EQ(failed.step, 3);
    EXPECT_EQ(failed.width, 300);
  }
  EXPECT_EQ(s().Back().step, 2);
  const View undone = s().Undo();
  EXPECT_EQ(undone.error, "");
  EXPECT_EQ(undone.width, 400);
  EXPECT_TRUE(s().Held()->turns.empty());
}

// A picture within every limit, held reduced on a small screen, is still copied unchanged.
TEST_F(SessionTest, HeldConformingPictureIsCopied) {
  const Bytes photo = Photo(400, 300);
  ASSERT_LT(photo.size(), 200u * 1024);
  Ready(false, RulesText(400, 300, 200));
  s().SetScreen(40, 30);
  ASSERT_EQ(s().Load("within.jpg", AsText(photo)).error, "");
  ASSERT_TRUE(s().Held().has_value());
  s().ToCrop();
  EXPECT_EQ(s().Fit().width, 400);
  s().Keep();
  const SaveResult saved = s().Save(Answers(s().EntryForm(false), "01"), false);
  ASSERT_TRUE(saved.saved) << saved.view.error;
  EXPECT_TRUE(saved.copied);
  EXPECT_EQ(saved.bytes, photo);
}

// Ctrl+S with a held picture: the entry is its fit from the file, the same as the steps' entry.
TEST_F(SessionTest, SaveFromAnyStepOfAHeldPicture) {
  const Bytes photo = Photo(400, 300);
  Ready();
  s().SetScreen(40, 30);
  s().Load("photo.jpg", AsText(photo));
  s().Turn(false);
  const SaveResult refused = s().Save(Answers(s().EntryForm(true), "x"), true);
  EXPECT_FALSE(refused.saved);
  EXPECT_EQ(refused.view.width, 300);
  EXPECT_TRUE(s().Held().has_value());
  const SaveResult saved = s().Save(Answers(s().EntryForm(true), "03"), true);
  ASSERT_TRUE(saved.saved) << saved.view.error;
  EXPECT_EQ(saved.view.width, 68);
  EXPECT_FALSE(s().Held().has_value());

  Session stepped(folder_.string() + "/stepped-");
  stepped.SetRules(RulesText());
  stepped.Start(Today);
  stepped.ApplySettings(SettingsEntries{"1234", "120", "90", "30", true, false});
  stepped.Load("photo.jpg", AsText(photo));
  stepped.Turn(false);
  stepped.ToCrop();
  stepped.Fit();
  stepped.Keep();
  const SaveResult expected = stepped.Save(Answers(stepped.EntryForm(false), "03"), false);
  ASSERT_TRUE(expected.saved) << expected.view.error;
  EXPECT_EQ(saved.bytes, expected.bytes);
}

// A 4 x 2 picture of known colours: the reduction averages each block, the region copies.
TEST_F(SessionTest, PixelsForDrawing) {
  std::vector<uint32_t> values = {0xFF0000, 0x00FF00, 0x000000, 0x000000,
                                  0x0000FF, 0xFFFFFF, 0x204060, 0x204060};
  test::BmpSpec recipe;
  recipe.width = 4;
  recipe.height = 2;
  recipe.pixels = test::PackRows(values, 4, 2, 24, false);
  Ready();
  ASSERT_EQ(s().Load("tiny.bmp", AsText(test::WriteBmp(recipe))).error, "");
  const Pixels half = s().Picture(2, 100);
  ASSERT_EQ(half.width, 2);
  ASSERT_EQ(half.height, 1);
  // (red + green + blue + white) / 4 and (black + black + 2 x 204060) / 4, rounded.
  EXPECT_EQ(half.rgba, (Bytes{128, 128, 128, 255, 16, 32, 48, 255}));
  const Pixels whole = s().Picture(1000, 1000);  // never enlarged
  EXPECT_EQ(whole.width, 4);
  EXPECT_EQ(whole.height, 2);
  const Pixels region = s().Region({3, 1, 99, 99});
  ASSERT_EQ(region.width, 1);
  EXPECT_EQ(region.rgba, (Bytes{0x20, 0x40, 0x60, 255}));
  EXPECT_EQ(s().Region({5, 5, 9, 9}).width, 0);
}

TEST_F(SessionTest, InfoLineWithTheDraggedSelection) {
  Ready();
  s().Load("photo.jpg", AsText(Photo(400, 300)));
  EXPECT_EQ(s().Info(std::nullopt),
            "FILE \"photo.jpg\"  W= 400 H= 300 W/H= 1.333 (EXCEEDS SIZE LIMITS)");
  EXPECT_EQ(s().Info(Rect{0, 0, 120, 90}),
            "FILE \"photo.jpg\"  W= 400 H= 300 W/H= 1.333  SELECTION W= 120 H= 90 W/H= 1.333");
}

}  // namespace
}  // namespace kv::web
