// Per-file decisions: the decision table, the question's texts, the
// folder-wide answers and cancelling, with the user's answers scripted.
#include <deque>

#include "ins_choose.h"
#include "ins_fixture.h"

namespace {

// X appears in no history, so a local copy with this digest matches no release and counts as
// changed by the user. The others serve as released signatures.
const std::string A = std::string(32, 'a'), B = std::string(32, 'b'), C = std::string(32, 'c'),
                  X = std::string(32, 'e');

// The scripted user: answers in order, and what each question showed.
struct scripted_user {
    std::deque<int> answers;
    std::vector<cho_question> asked;
};
// The question function is a plain function without access to the fixture, so it reaches the
// current test's script through this pointer.
scripted_user* g_user = nullptr;

int answer_from_script(const cho_question& q)
{
    g_user->asked.push_back(q);
    // An unexpected question is answered with cancel, so choose_files returns 0 and the tests that
    // expect 1 fail at once.
    if (g_user->answers.empty()) return cho_cancel;
    const int a = g_user->answers.front();
    g_user->answers.pop_front();
    return a;
}

class ChooseTest : public ins_fixture::InstallerTest {
protected:
    void SetUp() override
    {
        InstallerTest::SetUp();
        dest_dir_path = "/dest/";
        g_user = &user;
        CHO_set_question(answer_from_script);
    }
    void TearDown() override
    {
        // The question function is taken out before the pointer it uses is cleared.
        CHO_set_question(nullptr);
        g_user = nullptr;
        InstallerTest::TearDown();
    }
    // A history: the signatures oldest first (the last is current) and
    // the local copy's digest.
    void add(const std::string& path, std::vector<std::string> sigs, const std::string& have, int platform = 0)
    {
        file_history_struct h;
        for (const std::string& s : sigs) {
            file_version_struct v;
            v.platform = platform;
            v.path = path;
            v.sig_want = s;
            h.versions.push_back(v);
        }
        // The local digest goes on the newest version, the one whose flags the tests read. `sigs`
        // must not be empty, as back() needs an element.
        h.versions.back().sig_have = have;
        sim_info.push_back(h);
    }
    const file_version_struct& current(size_t i) const { return sim_info[i].versions.back(); }

    scripted_user user;
};

// Files decided without asking: what the flags become.
TEST_F(ChooseTest, DecisionTableWithoutQuestions)
{
    struct row {
        const char* what;
        std::vector<std::string> sigs;
        std::string have;
        int platform;
        int fetch, nuke;
    };
    // A local digest equal to the last signature needs nothing. One equal to an earlier signature
    // is an unmodified old copy, so it is replaced, or deleted when the last entry is "GONE",
    // without a question. In the rows with platform 2 or 6 both flags end at 0, even for the
    // changed copy X.
    const row rows[] = {
        {"missing locally", {A}, "NONE", 0, 1, 0},
        {"gone and missing", {A, "GONE"}, "NONE", 0, 0, 0},
        {"already current", {A, B}, B, 0, 0, 0},
        {"an older release's copy", {A, B}, A, 0, 1, 0},
        {"an older copy of a gone file", {A, "GONE"}, A, 0, 0, 1},
        {"another platform's file, changed", {A}, X, 2, 0, 0},
        {"another platform's gone file, present", {A, "GONE"}, A, 2, 0, 0},
        {"Linux plug-in under a Mac choice", {A}, "NONE", 6, 0, 0},
    };
    for (const row& r : rows) add(std::string("All/") + r.what, r.sigs, r.have, r.platform);
    // Flags left from an earlier click are replaced.
    for (auto& h : sim_info) h.versions.back().fetch = h.versions.back().nuke = 1;
    ASSERT_EQ(choose_files(), 1);
    for (size_t i = 0; i < sim_info.size(); ++i) {
        SCOPED_TRACE(rows[i].what);
        EXPECT_EQ(current(i).fetch, rows[i].fetch);
        EXPECT_EQ(current(i).nuke, rows[i].nuke);
    }
    // The script is empty, so a question would also have cancelled; this makes sure that none was
    // put.
    EXPECT_TRUE(user.asked.empty());
}

// A changed file asks once; each answer sets the flags it names.
TEST_F(ChooseTest, EachAnswerForOneChangedFile)
{
    struct row {
        int answer;
        bool gone;
        int fetch, nuke;
    };
    // The same answer sets a different flag depending on the history: acting fetches a file the
    // release still has and deletes one that is gone.
    const row rows[] = {{cho_act, false, 1, 0}, {cho_keep, false, 0, 0},   {cho_act_folder, false, 1, 0},
                        {cho_keep_folder, false, 0, 0}, {cho_act, true, 0, 1}, {cho_keep, true, 0, 0}};
    for (const row& r : rows) {
        sim_info.clear();
        // Forgets the previous row's questions, so that the count below is for this row. The
        // object stays where it is, so g_user remains valid.
        user = scripted_user();
        add("All/Resources/notes.txt", r.gone ? std::vector<std::string>{A, "GONE"} : std::vector<std::string>{A, B},
            X);
        user.answers = {r.answer};
        log.clear();
        ASSERT_EQ(choose_files(), 1);
        EXPECT_EQ(current(0).fetch, r.fetch) << r.answer;
        EXPECT_EQ(current(0).nuke, r.nuke) << r.answer;
        ASSERT_EQ(user.asked.size(), 1u);
        // "All/" is replaced by the destination: "All/Resources/notes.txt" is asked about as
        // "/dest/Resources/notes.txt".
        EXPECT_EQ(user.asked[0].path, "/dest/Resources/notes.txt");
        EXPECT_NE(log.text().find("File: /dest/Resources/notes.txt  sig_want=" + current(0).sig_want +
                                  "  sig_have=" + X + "\n"),
                  std::string::npos);
    }
}

// The second argument picks the wording: 0 for overwriting, 1 for deleting.
TEST_F(ChooseTest, QuestionTextsForOverwritingAndDeleting)
{
    const cho_question over = CHO_question("/d/a", 0);
    EXPECT_STREQ(over.first_line, "I am about to install:");
    EXPECT_STREQ(over.third_line, "but it appears you have modified this file. What to do?");
    EXPECT_STREQ(over.buttons[0].label, "OVERWRITE THE OLD FILE");
    EXPECT_STREQ(over.buttons[2].label, "OVERWRITE EVERY OLD FILE IN THIS DIRECTORY");
    const cho_question del = CHO_question("/d/a", 1);
    EXPECT_STREQ(del.first_line, "I am about to DELETE:");
    EXPECT_STREQ(del.third_line,
                 "because we no longer use this file, but it appears you have modified it. What to do?");
    EXPECT_STREQ(del.buttons[0].label, "DELETE THE OLD FILE");
    EXPECT_STREQ(del.buttons[2].label, "DELETE EVERY OLD FILE IN THIS DIRECTORY");
    EXPECT_STREQ(del.buttons[4].label, "CANCEL THE WHOLE INSTALLATION!");
    EXPECT_EQ(del.buttons[4].answer, cho_cancel);
    EXPECT_EQ(del.buttons[4].x, 584);
}

// "Every file in this folder" covers that exact folder only; a subfolder
// still asks.
TEST_F(ChooseTest, FolderAnswersCoverExactlyTheirFolder)
{
    add("All/Res/a.txt", {A}, X);
    add("All/Res/b.txt", {A}, X);
    add("All/Res/sub/c.txt", {A}, X);
    add("All/Keep/d.txt", {A}, X);
    add("All/Keep/e.txt", {A, "GONE"}, X);
    // Three answers serve five files. The first covers a.txt and b.txt, the second is for
    // sub/c.txt, and the third covers d.txt and e.txt. As e.txt is gone from the release, this
    // also shows that a folder-wide keep prevents a deletion.
    user.answers = {cho_act_folder, cho_keep, cho_keep_folder};
    ASSERT_EQ(choose_files(), 1);
    ASSERT_EQ(user.asked.size(), 3u);
    EXPECT_EQ(user.asked[1].path, "/dest/Res/sub/c.txt");
    EXPECT_EQ(user.asked[2].path, "/dest/Keep/d.txt");
    const int fetch[] = {1, 1, 0, 0, 0};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(current(i).fetch, fetch[i]) << i;
        EXPECT_EQ(current(i).nuke, 0) << i;
    }
}

// Cancelling stops at once: earlier histories are decided, later ones keep
// their flags. With no question window nothing can be asked: cancelled.
TEST_F(ChooseTest, CancelStopsAndLeavesTheRest)
{
    add("All/a", {A}, "NONE");
    add("All/b", {A}, X);
    add("All/c", {A}, "NONE");
    // A flag that deciding this file would clear, since it is missing locally and would be
    // fetched; finding it still set shows that the file was not reached.
    sim_info[2].versions.back().nuke = 1;
    user.answers = {cho_cancel};
    EXPECT_EQ(choose_files(), 0);
    EXPECT_EQ(current(0).fetch, 1);
    EXPECT_EQ(current(2).fetch, 0);
    EXPECT_EQ(current(2).nuke, 1);

    CHO_set_question(nullptr);
    EXPECT_EQ(select_alert("/dest/b", 0), cho_cancel);
    // /dest/b still needs a question, so without a question function the whole choice is
    // cancelled.
    EXPECT_EQ(choose_files(), 0);
}

}  // namespace
