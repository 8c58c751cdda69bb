#!/usr/bin/env python3
"""Writes the 43 factory preset documents into resources/presets/.

The committed files are the resources; this program is how they were made and is not run at
build time. Run it from anywhere: python3 tools/make_factory_presets.py

The documents are written byte for byte as the plug-in's own preset writer writes a full state
(JUCE's XmlElement::writeTo with the default text format), so that a factory preset and a user
preset saved from it look alike:
  - CR LF line ends, the XML declaration, an empty second line, 2-space indentation;
  - attributes wrapped once the ones already on a line exceed 60 characters, continuation lines
    indented by the element's indentation plus its tag length plus one;
  - "PARAM" values as JUCE writes a double property holding the parameter's float after it has
    been snapped to its step (33.6 is written "33.60000228881836");
  - curve values at six significant digits, "%g", as the plug-in writes every value whose six
    digits read back to the same float (it writes more digits only for values that need them).

Sound design of the curves. A curve value v is, per band, a delay of v x |scale| (upside down
while scale is negative, a tenth with warp) or, in tonal mode, a pitch (2v - 1) x 24 semitones
around C5 shifted by 48 x scale / 100 semitones; the pan curve puts 1 hard left and 0 hard right.
Morph plays slot m / 100 x 7 and its neighbour, so the slots that a preset's morph position
reaches carry its character, and the others are where automating morph takes it. Delay curves
are drawn at three decimals, as the band view's tools draw; pan curves are drawn at three
decimals or rolled the way the dice rolls them (six digits between 0.2 and 0.8), each rolled
curve from a fixed seed so that a rerun writes the same bytes.
"""

import math
import os
import struct
import sys

HERE = os.path.dirname (os.path.abspath (__file__))
OUTPUT_DIR = os.path.join (HERE, "..", "resources", "presets")

SMALLEST_SIZE = 2230
LARGEST_SIZE = 2914
BANDS = 16
SLOTS = 8

# ==============================================================================
# Single-precision arithmetic, as the plug-in does it.


def f32 (x):
    return struct.unpack ("f", struct.pack ("f", x))[0]


def curve_text (values):
    """juce::String (float) of each value, joined by single spaces."""
    return " ".join ("%g" % f32 (v) for v in values)


def var_text (x):
    """The text JUCE writes for a double property (juce::var::toString)."""
    if x == 0.0:
        return "0.0"

    if x == int (x):
        return "%.1f" % x

    magnitude = abs (x)
    assert 1.0e-5 < magnitude < 1.0e6
    limits = [(1.0e-4, 20), (1.0e-3, 19), (1.0e-2, 18), (1.0e-1, 17), (1.0, 16), (1.0e1, 15), (1.0e2, 14),
              (1.0e3, 13), (1.0e4, 12), (1.0e5, 11)]
    places = next ((p for limit, p in limits if magnitude < limit), 10)
    text = ("%.*f" % (places, x)).rstrip ("0")
    return text + "0" if text.endswith (".") else text


class JuceRandom:
    """juce::Random: the 48-bit linear congruential generator the dice uses."""

    def __init__ (self, seed):
        self.seed = seed & 0xFFFFFFFFFFFFFFFF

    def next_int (self):
        self.seed = (self.seed * 0x5DEECE66D + 11) & 0xFFFFFFFFFFFF
        return (self.seed >> 16) & 0xFFFFFFFF

    def draw (self):
        """nextFloat, kept below 1 as the dice keeps it."""
        r = f32 (float (self.next_int())) / 4294967296.0
        return min (r, f32 (0.9999999))

    def pan (self):
        return f32 (f32 (self.draw() * f32 (0.6)) + f32 (0.2))


# ==============================================================================
# Parameters. Values are the ones the parameters hold after snapping to their steps.

# id: (start, end, step) of the float parameters; choices and switches hold whole numbers.
RANGES = {
    "scale": (-100.0, 100.0, 0.1),
    "feedback": (0.0, 100.0, 0.1),
    "smoothing": (0.0, 2000.0, 1.0),
    "morph": (0.0, 100.0, 0.01),
    "hp": (10.0, 10000.0, 1.0),
    "width": (0.0, 200.0, 0.1),
    "mix": (0.0, 100.0, 0.1),
    "output": (-24.0, 12.0, 0.1),
}

TABLE_COLUMNS = ["filter", "scale", "warp", "tonal", "release", "feedback", "smoothing", "inKey", "morph",
                 "processing", "hp", "pingPong", "width", "mix", "output"]


def snapped (param_id, text):
    """The float a parameter holds for a table value: start + step x k, in single precision."""
    if param_id not in RANGES:
        return float (int (text))

    start, _, step = RANGES[param_id]
    k = round ((float (text) - start) / step)
    return f32 (f32 (start) + f32 (f32 (step) * k))


# ==============================================================================
# Curve drawing helpers. Every drawn value is taken to 0.001, as the band view draws.


def q3 (x):
    x = min (max (x, 0.0), 1.0)
    return math.floor (x * 1000.0 + 0.5) / 1000.0


def drawn (*values):
    assert len (values) == BANDS
    return [q3 (v) for v in values]


def flat (value):
    return [q3 (value)] * BANDS


def shape (f):
    """f of the band's position 0 .. 1 from the lowest band to the highest."""
    return [q3 (f (b / (BANDS - 1))) for b in range (BANDS)]


def line (low, high):
    return shape (lambda t: low + (high - low) * t)


def golden (offset):
    """A low-discrepancy sequence over the bands: neighbours never share a value."""
    return [math.modf (b * 0.6180339887 + offset)[0] for b in range (BANDS)]


def rotate (values, n):
    n %= len (values)
    return values[-n:] + values[:-n]


def notes (*semitones):
    """Tonal curve values for pitches in semitones relative to the curve's centre (v = 0.5)."""
    assert len (semitones) == BANDS
    return [q3 (0.5 + s / 48.0) for s in semitones]


def dice (seed):
    """A generator for one rolled curve. Neighbouring seeds of this generator start alike, so the
    preset's seed number is scrambled first, as the dice's own random seeding would."""
    return JuceRandom ((seed * 0x9E3779B97F4A7C15) >> 16)


def rolled (seed):
    """A pan curve as the dice rolls it."""
    rng = dice (seed)
    return [rng.pan() for _ in range (BANDS)]


def dice_walk (seed, step):
    """A delay curve as the dice walks it: a random start, then steps of at most step."""
    rng = dice (seed)
    v = rng.draw()
    values = []
    for _ in range (BANDS):
        x = f32 (f32 (f32 (f32 (2.0 * step) * rng.draw()) + f32 (-step)) + v)
        v = 0.0 if x < 0.0 else (1.0 if x > 1.0 else x)
        values.append (math.floor (f32 (v * 1000.0) + 0.5) / 1000.0)
    return values


def spread (width, centred_bands = 0):
    """Drawn pans that alternate left and right, opening towards the top; the lowest bands centred."""
    def pan (b):
        if b < centred_bands:
            return 0.5
        side = 1 if b % 2 == 0 else -1
        return 0.5 + side * width * (0.4 + 0.6 * b / (BANDS - 1))

    return [q3 (pan (b)) for b in range (BANDS)]


def orbit (phase, depth):
    """Drawn pans on a circle through the stereo field, turned by phase (in turns)."""
    return shape (lambda t: 0.5 + depth * math.sin (2.0 * math.pi * (t * 15.0 / 16.0 + phase)))


CENTRE = flat (0.5)
ZEROS = flat (0.0)


def chord (root, intervals):
    """Sixteen ascending chord tones from root (semitones from the centre), folded into -24 .. 24."""
    tones = []
    octave = 0
    while len (tones) < BANDS:
        for interval in intervals:
            tone = root + 12 * octave + interval
            while tone > 24:
                tone -= 12
            tones.append (tone)
        octave += 1
    return notes (*tones[:BANDS])


def slots (delays, pans):
    assert len (delays) == SLOTS and len (pans) == SLOTS
    return list (zip (delays, pans))


# ==============================================================================
# Curves that several presets share.

# The room: slot 0 plays every band at once (delay 0) and throws the upper bands hard left and right
# while the bass stays in the middle; the later slots open ever larger rooms whose reflections are
# spread over the bands by a golden-ratio sequence, so that no two neighbouring bands echo together
# and the reflections stay diffuse at any scale.
ROOM_DELAYS = [ZEROS] + [[q3 (0.035 * k + 0.075 * k * g) for g in golden (0.37 * k)] for k in range (1, SLOTS)]
ROOM_PANS = [drawn (0.5, 0.5, 0.5, 0.5, 0.5, 0.73, 0.254, 0.613, 1, 0, 0.387, 1, 0.782, 0, 0.258, 1)] + [
    spread (0.28 + 0.03 * k, 5 - k // 2) for k in range (1, SLOTS)
]

# The radio: slot 0 passes the voice band (1.5 to 5.5 kHz) through at once while scale is negative and
# echoes everything else; the other slots echo every band alike and only scatter the bands over the
# stereo field like static on the dial.
RADIO_DELAYS = [drawn (0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0)] + [ZEROS] * 7
RADIO_PANS = [CENTRE] + [rolled (seed) for seed in range (1781, 1788)]

# The dark room (shared by "Dark Room PP" and "Metal Dark Room" from slot 1): the bass reflects late
# and long, the top comes back almost at once, so the tail is all low end; the room grows with the slot.
DARK_DELAYS = [[q3 ((0.6 + 0.05 * k) * (1.0 - b / 15.0) ** (1.0 + 0.15 * k) + 0.05 + 0.08 * g)
                for b, g in enumerate (golden (0.21 * k))] for k in range (SLOTS)]
DARK_PANS = [rolled (seed) for seed in (4101, 4102, 4103, 4104, 4105, 4106, 4107, 4108)]

# Warm rooms ("Warm Black Room", "Warm Kill Bass"): short bass reflections that comb the low end,
# a dull top; from slot 4 on the reflections lengthen into a small dark room.
WARM_DELAYS = [[q3 ((0.25 + 0.09 * k) * (1.0 - 0.85 * b / 15.0) + 0.06 * g) for b, g in enumerate (golden (0.13 * k))]
               for k in range (SLOTS)]
WARM_PANS = [spread (0.08 + 0.03 * k, 6) for k in range (SLOTS)]

# "Resonator Subtle" and "Unreal High" share slot 0: a major-seventh chord rising over the bands,
# which rings softly in tonal mode and, read as delays, makes the highs answer last.
SUBTLE_HIGH_SLOT0 = (chord (-19, (0, 4, 7, 11)), drawn (0.5, 0.5, 0.45, 0.55, 0.42, 0.58, 0.4, 0.6, 0.38, 0.62, 0.36,
                                                      0.64, 0.35, 0.65, 0.34, 0.66))


# ==============================================================================
# The presets: the parameter row and the eight (delay, pan) slots of each.

BUBBLE_DRUMS_SLOT0 = drawn (0.056, 0.157, 0.27, 0.387, 0.552, 0.96, 0.367, 0.552, 0.81, 0.218, 0.407, 0.435, 0.258, 0.105,
                            0.601, 0.407)
BUBBLE_DRUMS_PANS0 = [0.344352, 0.580575, 0.39322, 0.58786, 0.214417, 0.74165, 0.633614, 0.585623, 0.222346, 0.378713,
                      0.687994, 0.300498, 0.767584, 0.686218, 0.288731, 0.208634]


def bubble_drums():
    # Short, uneven drum echoes per band. Each later slot deals slot 0's delays to other bands (turned
    # by three bands a slot) and was redrawn by hand a little coarser, so that moving morph makes every
    # band glide to a new delay with the 99 ms smoothing and the echoes bubble up and down in pitch.
    delays = [
        BUBBLE_DRUMS_SLOT0,
        drawn (0.105, 0.6, 0.407, 0.056, 0.157, 0.27, 0.387, 0.552, 0.96, 0.37, 0.552, 0.81, 0.218, 0.41, 0.435, 0.258),
        drawn (0.407, 0.435, 0.26, 0.105, 0.601, 0.407, 0.06, 0.157, 0.27, 0.387, 0.55, 0.96, 0.367, 0.552, 0.81, 0.218),
        drawn (0.552, 0.81, 0.218, 0.41, 0.435, 0.258, 0.105, 0.6, 0.407, 0.056, 0.157, 0.27, 0.387, 0.552, 0.96, 0.37),
        drawn (0.55, 0.96, 0.367, 0.552, 0.81, 0.218, 0.407, 0.435, 0.26, 0.105, 0.601, 0.407, 0.06, 0.157, 0.27, 0.387),
        drawn (0.157, 0.27, 0.387, 0.552, 0.96, 0.37, 0.552, 0.81, 0.218, 0.41, 0.435, 0.258, 0.105, 0.6, 0.407, 0.056),
        drawn (0.6, 0.407, 0.06, 0.157, 0.27, 0.387, 0.55, 0.96, 0.367, 0.552, 0.81, 0.218, 0.407, 0.435, 0.26, 0.105),
        drawn (0.44, 0.26, 0.105, 0.601, 0.407, 0.056, 0.157, 0.27, 0.39, 0.552, 0.96, 0.37, 0.552, 0.81, 0.218, 0.41),
    ]
    pans = [BUBBLE_DRUMS_PANS0] + [rolled (seed) for seed in range (2001, 2008)]
    return slots (delays, pans)


def caos_drumk():
    # Chaos over a tight kit: the lowest three bands (the kick) echo at once, everything above jumps
    # between short and long echoes as the dice walks with large steps.
    def kit (seed):
        walk = dice_walk (seed, 0.45)
        return [0.012, 0.018, 0.025] + walk[3:]

    return slots ([kit (seed) for seed in range (3101, 3109)], [rolled (seed) for seed in range (3201, 3209)])


def clean_chill():
    # Long, smooth curves: the air of the top bands answers last, and each slot turns the wave a
    # little further, so morph drifts the echoes lazily; pans sway gently around the centre.
    delays = [shape (lambda t, k = k: 0.42 + 0.22 * t + 0.16 * math.sin (math.pi * (t + k / 8.0))) for k in range (SLOTS)]
    pans = [orbit (k / 8.0, 0.22) for k in range (SLOTS)]
    return slots (delays, pans)


def radio():
    return slots (RADIO_DELAYS, RADIO_PANS)


def room_radio():
    pans = [drawn (0.5, 0.5, 0.5, 0.81, 0.935, 0.871, 0.5, 0, 0, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5)] + RADIO_PANS[1:]
    return slots (RADIO_DELAYS, pans)


def dark_room_pp():
    return slots (DARK_DELAYS, DARK_PANS)


def metal_dark_room():
    # Slot 0 rings like a metal plate: every band at almost the same short delay (about 5 ms with warp),
    # detuned against each other by the golden sequence so that the combs clash into an inharmonic ring.
    metal = [q3 (0.11 + 0.035 * g) for g in golden (0.5)]
    return slots ([metal] + DARK_DELAYS[1:], [drawn (0.5, 0.5, 0.62, 0.38, 0.66, 0.34, 0.7, 0.3, 0.72, 0.28, 0.74, 0.26,
                                                     0.76, 0.24, 0.78, 0.22)] + DARK_PANS[1:])


def ghosty():
    # Whispers that arrive late: the top bands echo long after the body of the sound, more so in the
    # later slots that the preset sits on, and the bands drift around the listener.
    delays = [shape (lambda t, k = k: 0.08 + (0.45 + 0.07 * k) * t ** (2.0 - 0.15 * k)) for k in range (SLOTS)]
    pans = [orbit (0.3 * k, 0.3) for k in range (SLOTS)]
    return slots (delays, pans)


def init_only_pan():
    pans = [drawn (0.5, 0.5, 0.5, 0.5, 1, 0.5, 0.5, 0, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5)] + ROOM_PANS[1:]
    return slots (ROOM_DELAYS, pans)


def lazer_luv():
    # Slot 0 is a laser shot: the top comes back first and each lower band a little later, a falling
    # chirp ("pew") that the 97 ms smoothing bends further when morph moves.
    pew = shape (lambda t: 0.9 * (1.0 - t) ** 1.6 + 0.02)
    pans = drawn (0.508, 0.508, 0.496, 0.496, 0.492, 0.492, 0.476, 0.476, 0.48, 0.488, 0.488, 0.492, 0.488, 0.484, 0.48, 0.492)
    return slots ([pew] + ROOM_DELAYS[1:], [pans] + ROOM_PANS[1:])


def low_driver():
    # The bass drives: the lowest bands repeat at long, steady intervals, the top only slaps back;
    # the bass stays in the middle and the top goes wide.
    delays = [[q3 (v) for v in ([0.74 + 0.03 * k] * 3 + [0.5 + 0.02 * k] * 3)] + shape (lambda t, k = k: 0.22 - 0.1 * t + 0.01 * k)[6:]
              for k in range (SLOTS)]
    pans = [spread (0.3, 6)] + [rolled (seed) for seed in range (4201, 4208)]
    return slots (delays, pans)


def meow():
    # Tonal: each slot is a vowel of a cat, the bands stacked in thirds around it. Slot 3 is the
    # closed "m", slot 4 the open "eow" a sixth above; with 280 ms smoothing moving morph glides
    # between them, and the transients ring at the pitches.
    vowels = [-14, -10, -7, -12, 5, 1, -3, -8]
    delays = [notes (*[v + (3, 7, 10, 14, 0, 4, 7, 11)[b % 8] - (8 if b < 8 else 0) for b in range (BANDS)]) for v in vowels]
    pans = [drawn (0.5, 0.55, 0.45, 0.58, 0.42, 0.6, 0.4, 0.62, 0.38, 0.6, 0.4, 0.58, 0.42, 0.55, 0.45, 0.5)] + [
        rolled (seed) for seed in range (4301, 4308)
    ]
    return slots (delays, pans)


def resonator_blend():
    # A chord per slot (I, vi, IV, V, iii, ii, bVII, I an octave up), voiced upwards over the bands;
    # morph blends one chord into the next.
    chords = [(-24, (0, 4, 7)), (-15, (0, 3, 7)), (-19, (0, 4, 7)), (-17, (0, 4, 7)),
              (-20, (0, 3, 7)), (-22, (0, 3, 7)), (-14, (0, 4, 7)), (-12, (0, 4, 7, 12))]
    pans = [spread (0.12 + 0.03 * k) for k in range (SLOTS)]
    return slots ([chord (root, intervals) for root, intervals in chords], pans)


def resonator_split():
    # The keyboard splits as morph goes up: slot 0 rings one chord over all bands; towards slot 7,
    # where the preset sits, the low half keeps the root and fifth on the left while the high half
    # moves to a chord a tritone away on the right.
    low = chord (-24, (0, 7, 12))[:8]
    delays = [low + chord (-24 + (6 if k >= 4 else 0) + k, (0, 4, 7))[8:] for k in range (SLOTS)]
    pans = [shape (lambda t, k = k: 0.5 + (0.05 * k) * (1 if t < 0.5 else -1)) for k in range (SLOTS)]
    return slots (delays, pans)


def resonator_subtle():
    # A soft major-seventh chord (slot 0), then gentle colours of it: add9, sus2, sixth, ninth.
    colours = [(-19, (0, 2, 4, 7)), (-19, (0, 2, 7)), (-19, (0, 4, 7, 9)), (-19, (0, 4, 7, 14)),
               (-17, (0, 4, 7, 11)), (-21, (0, 3, 7, 10)), (-19, (0, 7, 11, 14))]
    pans = [SUBTLE_HIGH_SLOT0[1]] + [spread (0.15 + 0.02 * k) for k in range (1, SLOTS)]
    return slots ([SUBTLE_HIGH_SLOT0[0]] + [chord (root, intervals) for root, intervals in colours], pans)


def resonator_tonka():
    # A toy truck's metal: inharmonic partials (the ratios of a struck bar) instead of chord tones,
    # shifted up a little in every slot; the scale puts all of them in the 2 to 5 kHz clank region.
    bar = [0.0, 2.7, 5.1, 8.9, 11.3, 14.6, 17.2, 20.8, 23.5, 26.1, 29.6, 32.2, 35.9, 38.4, 41.7, 44.3]
    delays = [notes (*[min (p - 24 + 0.6 * k, 24) for p in bar]) for k in range (SLOTS)]
    clatter = drawn (0.5, 0.62, 0.31, 0.77, 0.45, 0.23, 0.69, 0.54, 0.8, 0.36, 0.6, 0.2, 0.72, 0.41, 0.66, 0.28)
    pans = [clatter] + [rolled (seed) for seed in range (4402, 4409)]
    return slots (delays, pans)


def resonator_warm_heavy():
    # Heavy power chords low in the register: root, fifth and octave stacked from the bottom; the
    # slots walk the riff I, I, bIII, IV, V, IV, bIII, I.
    delays = [chord (-24 + root, (0, 7, 12)) for root in (0, 0, 3, 5, 7, 5, 3, 0)]
    pans = [spread (0.1 + 0.02 * k, 4) for k in range (SLOTS)]
    return slots (delays, pans)


def room():
    return slots (ROOM_DELAYS, ROOM_PANS)


def room_damper():
    # A damped room: the top is swallowed (its echoes come back almost at once, inaudible as echoes),
    # the bass and low mids reflect; the damping grows with the slot.
    delays = [[q3 ((0.5 - 0.03 * k) * (1.0 - b / 15.0) ** (2.0 + 0.3 * k) + 0.03 + 0.04 * g)
               for b, g in enumerate (golden (0.17 * k))] for k in range (SLOTS)]
    pans = [spread (0.18 + 0.02 * k, 3) for k in range (SLOTS)]
    return slots (delays, pans)


def room_hell():
    # Tonal: clusters of minor seconds and tritones low in the register that ring against each
    # other; every slot stacks the cluster from a lower root.
    delays = [notes (*[max (-24 + (0, 1, 6, 7, 12, 13, 18, 19)[b % 8] + 12 * (b // 8) - k, -24) for b in range (BANDS)])
              for k in range (SLOTS)]
    pans = [rolled (seed) for seed in range (4501, 4509)]
    return slots (delays, pans)


def room_hit():
    # Tonal: a room of tuned drums, a pentatonic scale rising over the bands; each slot tunes the
    # kit up a step, and the bands bounce hard left and right.
    penta = (0, 2, 4, 7, 9)
    delays = [notes (*[min (-12 + 2 * k + penta[b % 5] + 12 * (b // 5), 24) for b in range (BANDS)]) for k in range (SLOTS)]
    pans = [spread (0.35, 1)] + [rolled (seed) for seed in range (4601, 4608)]
    return slots (delays, pans)


def unreal_angel():
    # Rising: the bass answers first and the top last, an upward shimmer that grows longer and
    # wider towards the slots the preset sits on.
    delays = [shape (lambda t, k = k: 0.06 + (0.5 + 0.06 * k) * t ** 0.7) for k in range (SLOTS)]
    pans = [orbit (0.125 * k, 0.2 + 0.03 * k) for k in range (SLOTS)]
    return slots (delays, pans)


def unreal_dist():
    # Dense, jittery short echoes that pile up into the saturation: short dice walks kept in the
    # lowest third of the range.
    delays = [[q3 (0.05 + 0.3 * v) for v in dice_walk (seed, 0.3)] for seed in range (5101, 5109)]
    pans = [rolled (seed) for seed in range (5201, 5209)]
    return slots (delays, pans)


def unreal_falling():
    # Falling: the top answers first and every lower band later, a downward sweep; each slot is
    # longer than the last, so morph moving up makes everything fall further.
    delays = [shape (lambda t, k = k: (0.35 + 0.08 * k) * (1.0 - t) ** 1.3 + 0.04) for k in range (SLOTS)]
    pans = [orbit (0.5 - 0.06 * k, 0.25) for k in range (SLOTS)]
    return slots (delays, pans)


def unreal_forsaken():
    # Sparse and far away: the bands gather into a few long, lonely echoes, thrown to the edges.
    def groups (k):
        levels = [0.62 + 0.04 * k, 0.86 + 0.02 * k, 0.74 + 0.03 * k, 0.95]
        return [q3 (levels[(b // 4 + k) % 4]) for b in range (BANDS)]

    pans = [spread (0.4 + 0.01 * k) for k in range (SLOTS)]
    return slots ([groups (k) for k in range (SLOTS)], pans)


def unreal_high():
    # Up into the air: from the chord of slot 0 the curves steepen, the top bands answering ever
    # later than the bass.
    delays = [SUBTLE_HIGH_SLOT0[0]] + [shape (lambda t, k = k: 0.1 + 0.85 * t ** (1.0 + 0.3 * k)) for k in range (1, SLOTS)]
    pans = [SUBTLE_HIGH_SLOT0[1]] + [rolled (seed) for seed in range (5301, 5308)]
    return slots (delays, pans)


def unreal_sartunal():
    # Rings around a planet: the delays rise and fall twice over the bands like two rings, and the
    # pans circle the field, each slot turning the rings a step further.
    delays = [shape (lambda t, k = k: 0.5 + 0.3 * math.sin (2.0 * math.pi * (2.0 * t + k / 8.0))) for k in range (SLOTS)]
    pans = [orbit (k / 8.0, 0.3) for k in range (SLOTS)]
    return slots (delays, pans)


def unreal_scream():
    # Screams: neighbouring slots tilt the curve the other way, so with 286 ms smoothing a move of
    # morph bends every band's echo far up or down in pitch.
    delays = [line (0.2, 0.85) if k % 2 == 0 else line (0.9, 0.25) for k in range (SLOTS)]
    pans = [rolled (seed) for seed in range (5401, 5409)]
    return slots (delays, pans)


def unreal_tribal():
    # Drums around a fire: every delay is a whole number of eighths of the scale (about 119 ms),
    # so the bands echo in interlocking rhythms; each slot deals the rhythm to other bands.
    pattern = [0.25, 0.75, 0.375, 0.5, 1, 0.125, 0.625, 0.25, 0.875, 0.5, 0.375, 0.75, 0.125, 0.625, 0.25, 0.5]
    delays = [rotate (drawn (*pattern), 5 * k) for k in range (SLOTS)]
    pans = [spread (0.42)] + [rolled (seed) for seed in range (5501, 5508)]
    return slots (delays, pans)


def unreal_voices():
    # A choir: the bands of the vowel formants (about 170 Hz to 3.6 kHz) each echo at their own
    # long delay, like voices that follow one another, while the bass and the air stay short;
    # the voices stand across the field as a choir does.
    def choir (k):
        formant = golden (0.23 * k)
        return [q3 (0.45 + 0.4 * formant[b]) if 5 <= b <= 12 else q3 (0.08 + 0.01 * k) for b in range (BANDS)]

    pans = [[q3 (0.15 + 0.7 * g) for g in golden (0.1 * k)] for k in range (SLOTS)]
    return slots ([choir (k) for k in range (SLOTS)], pans)


def warm_room():
    return slots (WARM_DELAYS, WARM_PANS)


def warm_hellish():
    # Ominous and warm: low and middle bands crowd into long, uneven echoes, the top stays short; in
    # slot 0 the crowd leans left, the top right.
    delays = [[q3 ((0.7 + 0.02 * k) * (1.0 - 0.7 * b / 15.0) + 0.15 * (g - 0.5)) for b, g in enumerate (golden (0.29 * k))]
              for k in range (SLOTS)]
    pans = [line (0.72, 0.3)] + [rolled (seed) for seed in range (5602, 5609)]
    return slots (delays, pans)


def warm_solid():
    # One solid slap: all bands come back almost together, the bass a touch later, close to the centre.
    delays = [shape (lambda t, k = k: 0.62 + 0.02 * k - 0.12 * t) for k in range (SLOTS)]
    pans = [spread (0.04 + 0.01 * k) for k in range (SLOTS)]
    return slots (delays, pans)


PRESETS = [
    # name, parameter row (the table's columns), curves
    ("Bubble Drums", "2 11.2 0 0 0 33.6 99 1 0 0 26 1 45.6 100 2.7", bubble_drums),
    ("Caos Drumk", "2 71.9 0 0 0 49.2 220 1 63.23 1 122 1 76.2 36.2 2.2", caos_drumk),
    ("Clean Chill", "2 66.1 0 0 0 32.4 150 1 83.41 0 124 1 93.5 35.3 1", clean_chill),
    ("Clean Radio", "2 -26.4 0 0 0 34 0 1 0 0 10 1 38.4 100 2", radio),
    ("Dark Room PP", "1 41.7 1 0 0 80.3 74 1 36.06 1 44 1 100 41.5 -0.5", dark_room_pp),
    ("Ghosty", "2 25.6 0 0 0 64.4 172 1 94.97 0 98 1 71 49.4 0", ghosty),
    ("Init Only PAN", "2 0 0 0 0 0 0 0 0 0 10 0 100 100 0", init_only_pan),
    ("Lazer Luv", "2 35.5 0 0 0 0 97 0 55.26 0 110 0 100 100 0", lazer_luv),
    ("Low Driver", "2 33.9 0 0 0 50.3 52 1 45.09 1 66 1 143.6 28.1 1", low_driver),
    ("Meow Transient Dist", "2 30.4 1 1 0 50.2 280 1 54.11 1 10 0 138 45.9 0", meow),
    ("Metal Dark Room", "1 41.7 1 0 0 64.6 74 1 36.06 0 44 - - 42 0", metal_dark_room),
    ("Resonator Blend", "0 70 1 1 1 56.8 54 1 18.95 0 122 1 125.6 4 -3.2", resonator_blend),
    ("Resonator Split", "2 59.3 1 1 1 55 252 1 100 1 41 0 94.6 19.3 -4.3", resonator_split),
    ("Resonator Subtle", "2 27.1 0 1 1 58 295 0 8.23 0 10 0 133.5 1 -1.3", resonator_subtle),
    ("Resonator Tonka", "2 98.2 0 1 1 31.5 261 1 19.68 1 42 0 128.3 53.4 -5.8", resonator_tonka),
    ("Resonator Warm Heavy", "0 35.5 1 1 1 20.2 58 1 13.54 1 148 0 75.8 44.8 -5.5", resonator_warm_heavy),
    ("Room Clean", "2 2 0 0 0 32 66 0 81.2 0 10 1 20 100 4.6", room),
    ("Room Clean Caos", "2 -32.8 0 1 1 29.2 0 1 50.8 0 10 1 98.4 100 -3.2", radio),
    ("Room Coder", "1 2 0 0 0 83.2 23 0 51.6 0 170 0 100 100 -7.2", room),
    ("Room Damper", "2 24.3 0 0 0 21.4 120 1 15.47 0 75 0 119.3 26.9 0", room_damper),
    ("Room Hell", "0 45.7 1 1 0 70.9 53 1 60.51 0 40 0 110.8 66.2 -5.5", room_hell),
    ("Room Hit", "0 -43.6 0 1 0 67.9 13 1 36.11 0 42 1 140.7 98.2 1.3", room_hit),
    ("Room Morrow", "2 0 0 0 0 100 0 0 0 0 10 0 84.8 100 -12.2", room),
    ("Room Radio", "2 -5.6 0 0 0 44.4 0 1 0 0 10 0 38.4 100 2", room_radio),
    ("Room Road", "0 5 0 0 0 72.4 0 0 53.07 0 10 0 100 100 -0.9", room),
    ("Room Spring", "2 100 1 0 1 83.2 0 1 35.2 0 10 1 67 100 0", room),
    ("Room Tube", "1 1 0 0 0 88 0 0 49.07 0 10 0 84.8 100 -4.9", room),
    ("Room Tube Duo", "1 1 0 0 0 88 0 0 67.87 0 10 1 84.8 100 -2.5", room),
    ("Unreal Angel", "0 35.3 0 0 0 63.6 226 1 64.88 0 84 1 61.6 75.4 3.9", unreal_angel),
    ("Unreal Call", "1 43.2 0 0 0 68.4 15 0 73.2 0 29 1 200 71.1 -6.5", room),
    ("Unreal Dist", "2 27.4 0 0 0 78.1 22 1 89.83 1 44 0 136.9 54.9 0", unreal_dist),
    ("Unreal Falling", "1 45.6 0 0 0 46.3 269 1 31.71 0 45 1 147 47.3 0", unreal_falling),
    ("Unreal Forsaken", "2 48.6 0 0 0 76.8 204 1 57.4 0 145 1 147.3 71.9 2.5", unreal_forsaken),
    ("Unreal High", "2 27.1 0 0 0 62.4 295 1 13.83 0 42 0 133.5 53.2 1", unreal_high),
    ("Unreal Sartunal", "2 56.8 0 0 0 84.9 236 1 62.44 1 80 1 85.3 60.5 -1.4", unreal_sartunal),
    ("Unreal Scream", "2 89.2 0 0 0 52.7 286 1 69.19 1 69 0 136.8 28.2 0.1", unreal_scream),
    ("Unreal Tribal", "2 94.9 0 0 0 70.9 71 1 74.21 1 51 0 72.5 40.4 0.1", unreal_tribal),
    ("Unreal Voices", "0 73 0 0 0 29.1 277 1 20.83 0 61 1 144.1 72.8 2.7", unreal_voices),
    ("Warm Beast", "1 0 0 0 0 48.8 0 0 67.87 1 10 0 84.8 100 -6.5", room),
    ("Warm Black Room", "0 46.6 1 0 0 69.7 185 1 53.17 1 98 0 95.7 100 1.2", warm_room),
    ("Warm Hellish", "2 27.9 0 0 0 49.8 1 1 34.83 1 77 0 124.6 32.3 1", warm_hellish),
    ("Warm Kill Bass", "0 22 1 0 0 63.3 185 1 25.98 1 98 0 95.7 100 0", warm_room),
    ("Warm Solid", "2 81 1 0 0 23.9 74 1 18.16 1 146 0 95.5 43.2 1", warm_solid),
]


# ==============================================================================
# The document writer.

# The characters JUCE's XML writer leaves as they are; it writes &, ", < and > as named entities
# and every other character as a numeric reference.
PLAIN = set ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,;:-()_+=?!$#@[]/|*%~{}'\\")
ENTITIES = {"&": "&amp;", '"': "&quot;", ">": "&gt;", "<": "&lt;"}
NEW_LINE = "\r\n"
WRAP_LENGTH = 60


def escape (text):
    return "".join (c if c in PLAIN else ENTITIES.get (c, "&#%d;" % ord (c)) for c in text)


def element (tag, attributes, children, indentation):
    out = " " * indentation + "<" + tag
    line_length = 0

    for name, value in attributes:
        if line_length > WRAP_LENGTH:
            out += NEW_LINE + " " * (indentation + len (tag) + 1)
            line_length = 0

        attribute = ' %s="%s"' % (name, escape (value))
        out += attribute
        line_length += len (attribute.encode ("utf-8"))

    if not children:
        return out + "/>"

    out += ">"
    for child in children:
        out += NEW_LINE + element (*child, indentation + 2)
    return out + NEW_LINE + " " * indentation + "</" + tag + ">"


def param_order (name, values):
    """Byte order of the ids; a document that lacked "pingPong" and "width" keeps them last."""
    ids = sorted (i for i in values if values[i] is not None)
    if name == "Dark Room PP":
        ids = [i for i in ids if i not in ("pingPong", "width")] + ["pingPong", "width"]
    return ids


def document (name, row, curves):
    values = {}
    for param_id, text in zip (TABLE_COLUMNS, row.split()):
        values[param_id] = None if text == "-" else snapped (param_id, text)

    params = [("PARAM", [("id", i), ("value", var_text (values[i]))], []) for i in param_order (name, values)]

    attributes = []
    for slot, (delays, pans) in enumerate (curves):
        assert len (delays) == BANDS and len (pans) == BANDS
        assert all (0.0 <= v <= 1.0 for v in delays + pans)
        attributes += [("b%dc0" % slot, curve_text (delays)), ("b%dc2" % slot, curve_text (pans))]
    attributes.append (("state", " ".join (["0"] * BANDS)))

    root = element ("PARAMS", [("presetName", name)], params + [("CURVES", attributes, [])], 0)
    return ('<?xml version="1.0" encoding="UTF-8"?>' + NEW_LINE + NEW_LINE + root + NEW_LINE).encode ("utf-8")


def main():
    assert var_text (snapped ("feedback", "33.6")) == "33.60000228881836"
    assert var_text (snapped ("output", "0.1")) == "0.1000003814697266"
    assert var_text (snapped ("scale", "-26.4")) == "-26.40000152587891"
    assert var_text (snapped ("scale", "2")) == "2.0"

    os.makedirs (OUTPUT_DIR, exist_ok = True)
    sizes = {}

    for name, row, design in PRESETS:
        data = document (name, row, design())
        sizes[name] = len (data)
        with open (os.path.join (OUTPUT_DIR, name + ".tkpreset"), "wb") as f:
            f.write (data)

    for name, size in sizes.items():
        print ("%6d  %s" % (size, name))

    misfits = [n for n, s in sizes.items() if not SMALLEST_SIZE <= s <= LARGEST_SIZE]
    if misfits or sizes["Bubble Drums"] != 2881:
        sys.exit ("sizes out of bounds: " + ", ".join (misfits + ["Bubble Drums"]))


if __name__ == "__main__":
    main()
