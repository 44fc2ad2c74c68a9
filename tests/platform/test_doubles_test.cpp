/*
 * Checks the test doubles that other tests lean on. ScriptedDialogs answers boxes whose only
 * button is Ok by itself. It takes question answers and input texts from queues filled beforehand,
 * in order, and records what it showed. It throws std::logic_error when a question or input
 * arrives with nothing queued, or with an answer that is not one of the box's buttons. FixedClock
 * returns the time it was built with until Set replaces it.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/testing/fixed_clock.h"
#include "platform/testing/scripted_dialogs.h"

namespace rolmena {
namespace {

using namespace std::chrono_literals;

// Many tests trust these doubles to fail on an unexpected question; these
// cases make sure they do.
TEST(ScriptedDialogs, AnswersOkBoxesItselfAndQuestionsFromTheScriptInOrder) {
    ScriptedDialogs dialogs;
    // Two answers are queued for the two questions below; the Ok-only box must not take one, or
    // the confirm box would get No's successor wrongly.
    dialogs.QueueAnswer(Answer::No);
    dialogs.QueueAnswer(Answer::Cancel);

    const Message info{"Pronto.", Buttons::Ok, Icon::None, "Rolmena"};
    const Message question{"Continuar?", Buttons::YesNo, Icon::Question, "Pergunta"};
    const Message confirm{"Apagar tudo?", Buttons::OkCancel, Icon::Question, "Rolmena"};
    EXPECT_EQ(dialogs.MessageBox(info), Answer::Ok);
    EXPECT_EQ(dialogs.MessageBox(question), Answer::No);
    EXPECT_EQ(dialogs.MessageBox(confirm), Answer::Cancel);
    // Two answers and three boxes leave the script empty only because the info box drew nothing
    // from it.
    EXPECT_TRUE(dialogs.ScriptUsedUp());
    EXPECT_EQ(dialogs.Shown(), (std::vector<Message>{info, question, confirm}));
}

TEST(ScriptedDialogs, FailsOnAQuestionTheScriptDidNotExpect) {
    ScriptedDialogs dialogs;
    const Message question{"Continuar?", Buttons::YesNo, Icon::Question, "Pergunta"};
    EXPECT_THROW(dialogs.MessageBox(question), std::logic_error);
    EXPECT_THROW(dialogs.InputBox("Nome?", "Entrada"), std::logic_error);

    dialogs.QueueAnswer(Answer::Ok);  // not a button of a Yes/No box
    // The queued Ok is refused rather than returned, since a Yes/No box has no Ok button.
    EXPECT_THROW(dialogs.MessageBox(question), std::logic_error);
}

TEST(ScriptedDialogs, InputBoxesGiveTheScriptedTextAndAreRecorded) {
    ScriptedDialogs dialogs;
    dialogs.QueueInput("Ana");
    // An empty string is a proper scripted answer, unlike an empty queue, which throws.
    dialogs.QueueInput("");
    EXPECT_EQ(dialogs.InputBox("Nome?", "Entrada"), "Ana");
    EXPECT_EQ(dialogs.InputBox("Outro?", "Entrada"), "");
    EXPECT_EQ(dialogs.InputRequests(), (std::vector<ScriptedDialogs::InputRequest>{
                                           {"Nome?", "Entrada"}, {"Outro?", "Entrada"}}));
}

TEST(FixedClock, StandsStillUntilMoved) {
    FixedClock clock(At(2026y / 12 / 13, 18, 17));
    EXPECT_EQ(clock.Now(), At(2026y / 12 / 13, 18, 17));
    clock.Set(At(2027y / 1 / 1, 0, 0));
    EXPECT_EQ(clock.Now().date, 2027y / 1 / 1);
}

}  // namespace
}  // namespace rolmena
