/*
 * Builds the list of example drawings that the menu offers. Each entry pairs a file name, a menu
 * name and a sentence on what to listen for with a function that draws on a fresh ExampleSheet.
 * That function clicks a pen, makes strokes and may move sliders, then checks the panel's rows
 * with expectRow. A check throws std::logic_error when a row does not hold what was meant, so a
 * change to the board's pen mapping is caught before a wrong example is saved.
 */
#include "examples/ExampleDrawings.h"

#include <stdexcept>
#include <string>

namespace ks::examples {
namespace {

constexpr int kRest = -1;  // a step the tone pen leaves undrawn: tone 0, silence

// The pattern must hold what the drawing meant to write, step for step.
void expectRow(const ExampleSheet& sheet, Pen pen, const std::vector<int>& expected, const char* what) {
    // Only the first expected.size() steps are compared, so an 8- or 16-value expectation leaves
    // the later steps unchecked; row.at throws std::out_of_range if the panel's row is shorter
    // than the expectation.
    const std::vector<int> row = sheet.row(pen);
    // The message counts steps from 1: a mismatch at index 4 reads "step 5".
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (row.at(i) != expected[i])
            throw std::logic_error(std::string(what) + ": step " + std::to_string(i + 1) + " holds " +
                                   std::to_string(row.at(i)) + ", the drawing meant " + std::to_string(expected[i]));
}

// Builds the expectation for a level line drawn across the whole board.
std::vector<int> repeated(int value, int steps = kSteps) { return std::vector<int>(static_cast<std::size_t>(steps), value); }

// Tones as the pattern holds them: a rest is tone 0.
std::vector<int> tonesOf(std::vector<int> notes) {
    // Only exactly kRest becomes 0; dashes skips every negative value, but tonesOf would pass any
    // other negative through unchanged.
    for (int& n : notes)
        if (n == kRest) n = 0;
    return notes;
}

// A note held at one tone, with no decay: the ground the pens of one idea are heard against.
void heldNote(ExampleSheet& s, int tone) {
    // Both pens are drawn across every step, so each idea is heard against one steady, undecaying
    // note.
    s.line(Pen::Decay, 0);
    s.line(Pen::Tone, tone);
    expectRow(s, Pen::Decay, repeated(0), "decay");
    expectRow(s, Pen::Tone, repeated(tone), "tone");
}

void melody(ExampleSheet& s) {
    // Harmonics 8 to 18 of the cycle's 61.25 Hz: the notes of the harmonic series, not of a piano.
    const std::vector<int> notes = {8,  10, 12, 16, 15, 12, 10, kRest, 9,  10, 12, 15, 16, kRest, 12, kRest,
                                    8,  10, 12, 16, 18, 16, 15, 12,    10, 12, 9,  10, 8,  kRest, kRest, kRest};
    s.line(Pen::Decay, 1);
    s.dashes(Pen::Tone, notes);
    expectRow(s, Pen::Tone, tonesOf(notes), "melody");
    // Checked after the tone dashes, so it also shows that drawing the tone row left the decay row
    // alone.
    expectRow(s, Pen::Decay, repeated(1), "decay");
}

// The staircase of a waveshape pen: every shape it can reach, top to bottom, a few steps each.
std::vector<int> shapeStairs() {
    std::vector<int> shapes;
    // Integer division gives 0 at step 0 and at most 6 at the last step, because (kSteps - 1) * 7
    // / kSteps is below 7. With 32 steps, for example, steps 0 to 4 give 0 and step 5 gives 35 /
    // 32 = 1.
    for (int step = 0; step < kSteps; ++step) shapes.push_back(step * 7 / kSteps);
    return shapes;
}

void wave1Shapes(ExampleSheet& s) {
    heldNote(s, 6);
    s.staircase(Pen::Osc1, shapeStairs());
    expectRow(s, Pen::Osc1, shapeStairs(), "wave 1's shapes");
}

void wave2Shapes(ExampleSheet& s) {
    heldNote(s, 6);
    // AM1 is set before wave 2 is drawn; the example's description says wave 2 stays silent until
    // AM1 moves.
    s.line(Pen::AM1, 4);
    s.staircase(Pen::Osc2, shapeStairs());
    expectRow(s, Pen::Osc2, shapeStairs(), "wave 2's shapes");
    expectRow(s, Pen::AM1, repeated(4), "AM1");
    // Osc1 was never drawn here, so a nonzero value would mean the Osc2 strokes spilled into wave
    // 1's row.
    expectRow(s, Pen::Osc1, repeated(0), "wave 1 stays a sine");
}

void am1Slow(ExampleSheet& s) {
    heldNote(s, 8);
    s.line(Pen::AM1, 3);
    expectRow(s, Pen::AM1, repeated(3), "AM1");
}

void am2Fast(ExampleSheet& s) {
    heldNote(s, 8);
    s.line(Pen::AM2, 40);
    expectRow(s, Pen::AM2, repeated(40), "AM2");
}

void fmSiren(ExampleSheet& s) {
    heldNote(s, 20);
    s.line(Pen::FM, 6);
    expectRow(s, Pen::FM, repeated(6), "FM");
}

void volumeAccents(ExampleSheet& s) {
    s.line(Pen::Decay, 1);
    s.line(Pen::Tone, 10);
    s.line(Pen::Volume, 30);
    std::vector<int> volumes = repeated(30);
    // Steps 0, 4, 8 and so on get a spike down the middle of their column, from the line's value
    // 30 to 99; the expectation is patched at the same steps.
    for (int step = 0; step < kSteps; step += 4) {
        s.spike(Pen::Volume, step, 30, 99);
        volumes[static_cast<std::size_t>(step)] = 99;
    }
    expectRow(s, Pen::Volume, volumes, "volume");
}

void decayPlucksToHeld(ExampleSheet& s) {
    s.line(Pen::Tone, 10);
    // Halving the time a note rings at every few steps: clicks, plucks, then notes that hold.
    const std::vector<int> decays = {24, 24, 20, 16, 12, 10, 8, 7, 6, 5, 4, 4, 3, 3, 3, 2,
                                     2,  2,  2,  1,  1,  1,  1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
    s.curve(Pen::Decay, decays);
    expectRow(s, Pen::Decay, decays, "decay");
}

void smallTune(ExampleSheet& s) {
    // Slider6 and the tempo are slider values, not strokes; Slider6 matches the 16 notes and
    // decays below.
    s.panel().Slider6.setValue(16);
    s.panel().sltempo.setValue(150);
    const std::vector<int> notes = {8, 12, 16, 12, 9, 12, 15, 12, 10, 12, 16, 18, 16, 15, 12, kRest};
    const std::vector<int> decays = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0};
    s.staircase(Pen::Decay, decays);
    s.dashes(Pen::Tone, notes);
    s.staircase(Pen::Osc1, {0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2});
    // The volume line covers steps 0 to 15 only, and the two spikes then lift steps 0 and 8 to 99.
    s.line(Pen::Volume, 60, 0, 15);
    s.spike(Pen::Volume, 0, 60, 99);
    s.spike(Pen::Volume, 8, 60, 99);
    // AM2 is drawn only over steps 11 to 15, where the decays are 0.
    s.line(Pen::AM2, 25, 11, 15);
    // Only the tone and decay rows are checked; the Osc1, volume and AM2 strokes are not.
    expectRow(s, Pen::Tone, tonesOf(notes), "tune");
    expectRow(s, Pen::Decay, decays, "decay");
}

void fastAndShort(ExampleSheet& s) {
    s.panel().sltempo.setValue(60);
    s.panel().Slider6.setValue(8);
    const std::vector<int> notes = {8, 10, 12, 16, 20, 16, 12, 10};
    // None of these notes is a rest, so they serve as the expected row without tonesOf.
    s.line(Pen::Decay, 3, 0, 7);
    s.dashes(Pen::Tone, notes);
    expectRow(s, Pen::Tone, notes, "the riff");
}

}  // namespace

const std::vector<ExampleDrawing>& exampleDrawings() {
    // A function-local static is built once, on the first call, and the returned reference stays
    // valid for the rest of the program.
    static const std::vector<ExampleDrawing> all = {
        {"melody.ksynth", "Melody",
         "The grey Tone pen drew one dash per note: the lower the dash, the higher the note, and steps left "
         "undrawn are rests. The white Decay line near the top lets each note ring for a tenth of a second.",
         melody},
        {"wave-1-shapes.ksynth", "Wave 1 shapes",
         "One held note whose colour changes every few steps: the blue Osc1 pen's stairs pick wave 1's shapes 1 "
         "to 7 from the top of the board down (shape 6 is noise; no pen reaches shape 8).",
         wave1Shapes},
        {"wave-2-shapes.ksynth", "Wave 2 shapes",
         "Wave 2 is silent until AM1 moves: the cyan line near the top sets AM1 to 4, so wave 2 takes turns with "
         "wave 1's plain sine, and the green Osc2 pen's stairs walk wave 2 through its shapes.",
         wave2Shapes},
        {"am1-slow-wobble.ksynth", "AM1: slow wobble",
         "The cyan AM1 line close to the top is a slow speed: the held note swells and fades about once a second "
         "as the two waves take turns.",
         am1Slow},
        {"am2-fast-wobble.ksynth", "AM2: fast wobble",
         "The yellow AM2 line lower down is a fast speed: the held note flutters about thirteen times a second. "
         "The lower the line, the faster the wobble.",
         am2Fast},
        {"fm-siren.ksynth", "FM siren",
         "The red FM line near the top swings the pitch of the held note down through silence and back up, a siren "
         "about once a second; drawn lower, the siren runs faster.",
         fmSiren},
        {"volume-accents.ksynth", "Volume accents",
         "Every fourth step is loud: the pink VOL pen's spikes reach the bottom of the board, the loudest volume, "
         "while the line higher up keeps the other notes soft and short.",
         volumeAccents},
        {"decay-plucks-to-held.ksynth", "Decay: plucks to held notes",
         "The same note on every step, from a click to a held tone: the white Decay curve climbs from the bottom "
         "(the note dies at once) to the top (it rings until the next step).",
         decayPlucksToHeld},
        {"small-tune.ksynth", "A small tune",
         "Five pens in one 16-step pattern: the grey tune, pink accents on steps 1 and 9, a blue change of "
         "wave 1's shape for the second half, short white decays, and a yellow AM2 flutter on the held ending.",
         smallTune},
        {"fast-and-short.ksynth", "Fast and short",
         "Only the first eight steps play, quickly: the length slider is at 8 and the tempo slider at 60 ms. "
         "Tempo and length are sliders, not pens, so the drawing covers just the left of the board.",
         fastAndShort},
    };
    return all;
}

}  // namespace ks::examples
