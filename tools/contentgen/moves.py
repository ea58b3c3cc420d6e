"""The fighters' animation sets, authored as keyed poses for a 64-unit figure (see figure.py for
the pose parameters). Each set is baked to matrix keys at a fixed rate."""
import math

import numpy as np

RATE = 30.0   # baked keys per second

GUARD = {
    "pos": (0, -3.0, 0), "pelvis": (0, -25, 0), "spine": (-5, -6, 0), "chest": (-4, -8, 0),
    "neck": (5, 14, 0), "head": (3, 22, 0),
    "l_arm": (-4.0, 48.5, -17.0), "l_arm_pole": (-0.6, -1, 0.2), "l_hand": (-10, 0, 0),
    "r_arm": (2.0, 51.5, -9.0), "r_arm_pole": (0.7, -1, 0.1), "r_hand": (-15, 0, 0),
    "l_leg": (-4.5, 3.0, -7.5), "l_leg_pole": (0.1, 0, -1), "l_yaw": -20, "l_flat": 1.0,
    "r_leg": (5.5, 3.0, 6.0), "r_leg_pole": (0.4, 0, -1), "r_yaw": -50, "r_flat": 1.0,
    "l_foot": (0, 0, 0), "r_foot": (0, 0, 0),
}

STAND = dict(GUARD, **{
    "pos": (0, -0.8, 0), "pelvis": (0, 0, 0), "spine": (-2, 0, 0), "chest": (-1, 0, 0), "neck": (2, 0, 0),
    "head": (0, 0, 0), "l_arm": (-9.5, 33, 0.5), "l_arm_pole": (-0.3, -0.2, 1), "l_hand": (0, 0, 0),
    "r_arm": (9.5, 33, 0.5), "r_arm_pole": (0.3, -0.2, 1), "r_hand": (0, 0, 0),
    "l_leg": (-4.5, 3, -0.5), "l_leg_pole": (0, 0, -1), "l_yaw": 0, "r_leg": (4.5, 3, 0.5),
    "r_leg_pole": (0, 0, -1), "r_yaw": 0})


def catmull(p0, p1, p2, p3, t):
    """Catmull-Rom between p1 and p2 (tuples or numbers)."""
    if isinstance(p1, tuple):
        return tuple(catmull(a, b, c, d, t) for a, b, c, d in zip(p0, p1, p2, p3))
    t2, t3 = t * t, t * t * t
    return 0.5 * (2 * p1 + (p2 - p0) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t2 + (3 * p1 - p0 - 3 * p2 + p3) * t3)


class Keyed:
    """A set made of poses at times; between them Catmull-Rom (cyclic for loops)."""

    def __init__(self, name, length, keys, base=GUARD, loop=False):
        self.name, self.length, self.loop = name, length, loop
        self.times = [t for t, _ in keys]
        self.poses = [dict(base, **p) for _, p in keys]
        if loop:
            self.times.append(length)
            self.poses.append(self.poses[0])

    def pose(self, t):
        times, poses = self.times, self.poses
        n = len(times)
        if t <= times[0]:
            return poses[0]
        if t >= times[-1]:
            return poses[-1]
        i = max(k for k in range(n - 1) if times[k] <= t)
        f = (t - times[i]) / (times[i + 1] - times[i])
        if self.loop:
            prev = poses[i - 1] if i > 0 else poses[n - 2]
            nxt = poses[i + 2] if i + 2 < n else poses[1]
        else:
            prev = poses[max(i - 1, 0)]
            nxt = poses[min(i + 2, n - 1)]
        return {k: catmull(prev[k], poses[i][k], poses[i + 1][k], nxt[k], f) for k in poses[i]}


class Reversed:
    """Another set played backwards (for sets the game plays in reverse)."""

    def __init__(self, name, other):
        self.name, self.length, self.other = name, other.length, other

    def pose(self, t):
        return self.other.pose(self.length - t)


class Gait:
    """A looping step cycle: each foot is planted for `duty` of the cycle, sliding opposite to
    travel, and swings forward through the air for the rest; the arms, pelvis and torso follow
    functions of the phase."""

    def __init__(self, name, length, base, travel, stride, lift, duty, extra, toe=35.0):
        self.name, self.length, self.loop = name, length, True
        self.base, self.travel, self.stride, self.lift, self.duty, self.extra = base, travel, stride, lift, duty, extra
        self.toe = toe

    def foot(self, phase):
        """(offset along travel in -1..1, height 0..1, airborne 0..1) of a foot at phase 0..1."""
        if phase < self.duty:
            return 1.0 - 2.0 * phase / self.duty, 0.0, 0.0
        f = (phase - self.duty) / (1.0 - self.duty)
        s = 0.5 - 0.5 * math.cos(math.pi * f)
        return -1.0 + 2.0 * s, math.sin(math.pi * f), math.sin(math.pi * f)

    def pose(self, t):
        phase = (t / self.length) % 1.0
        p = dict(self.base)
        for side, offset in (("l", 0.0), ("r", 0.5)):
            along, up, air = self.foot((phase + offset) % 1.0)
            x, y, z = p[side + "_leg"]
            dx, dz = self.travel
            p[side + "_leg"] = (x + dx * along * self.stride, y + up * self.lift, z + dz * along * self.stride)
            p[side + "_flat"] = 1.0 - 0.8 * air
            p[side + "_foot"] = (-self.toe * air, 0, 0)
        p.update(self.extra(phase, p))
        return p


def _run_extra(phase, p):
    s = math.sin(2 * math.pi * phase)
    bob = -1.2 + 1.4 * abs(math.cos(2 * math.pi * phase))
    return {"pos": (0, p["pos"][1] + bob, 0), "pelvis": (0, 10 * s, 0), "chest": (-4, -14 * s, 0),
            "l_arm": (-8.5, 40 + 3 * s, -9 * s - 3), "r_arm": (8.5, 40 - 3 * s, 9 * s - 3),
            "l_arm_pole": (-0.3, -0.3, 1), "r_arm_pole": (0.3, -0.3, 1), "head": (4, -4 * s, 0),
            "l_hand": (-20, 0, 0), "r_hand": (-20, 0, 0), "spine": (-15, 0, 0), "neck": (12, 0, 0)}


def _walk_extra(phase, p):
    s = math.sin(2 * math.pi * phase)
    bob = -0.6 + 0.7 * abs(math.cos(2 * math.pi * phase))
    return {"pos": (0, p["pos"][1] + bob, 0), "pelvis": (0, 6 * s, 0), "chest": (0, -9 * s, 0),
            "l_arm": (-9.5, 33.5, 0.5 - 7 * s), "r_arm": (9.5, 33.5, 0.5 + 7 * s)}


def _shuffle_extra(phase, p):
    bob = 0.5 * abs(math.sin(2 * math.pi * phase))
    return {"pos": (0, p["pos"][1] + bob, 0), "chest": (-4 + bob, -8, 0)}


RUN_BASE = dict(STAND, **{"pos": (0, -2.0, 0), "l_leg": (-4.0, 3, 0), "r_leg": (4.0, 3, 0)})
WALK_BASE = dict(STAND, **{"pos": (0, -1.2, 0), "l_leg": (-4.0, 3, 0), "r_leg": (4.0, 3, 0)})


def _with(base, **changes):
    return dict(base, **changes)


def sets():
    """Every animation set, in file order."""
    g = GUARD
    breathe_in = {"chest": (-6, -8, 0), "pos": (0, -2.6, 0), "l_arm": (-4.0, 49.2, -17.0), "r_arm": (2.0, 52.2, -9.0),
                  "head": (2, 22, 0)}
    breathe_out = {"chest": (-3, -8, 0), "pos": (0, -3.3, 0), "l_arm": (-4.0, 48.0, -17.3), "r_arm": (2.0, 51.0, -9.2),
                   "head": (4, 21, 0)}
    out = [Keyed("idle", 2.0, [(0.0, {}), (0.5, breathe_in), (1.0, {}), (1.5, breathe_out)], loop=True)]

    out.append(Gait("run", 0.7, RUN_BASE, (0, -1), 13.0, 9.0, 0.36, _run_extra))
    out.append(Gait("walk", 1.0, WALK_BASE, (0, -1), 7.0, 3.5, 0.6, _walk_extra))
    right = Gait("walkright", 0.8, g, (1, 0), 4.5, 5.0, 0.55, _shuffle_extra, toe=10.0)
    out.append(Reversed("walkleft", Gait("walkleft", 0.8, g, (-1, 0), 4.5, 5.0, 0.55, _shuffle_extra, toe=10.0)))
    out.append(right)

    tuck = {"pos": (0, 3.0, 0), "pelvis": (-10, -15, 0), "spine": (-8, -4, 0), "l_leg": (-4.5, 18, -9),
            "r_leg": (5, 17, 4), "l_flat": 0.3, "r_flat": 0.3, "l_foot": (-30, 0, 0), "r_foot": (-40, 0, 0),
            "l_arm": (-5, 51, -17), "r_arm": (3, 53, -10)}
    takeoff = {"pos": (0, 0.5, 0), "l_leg": (-4.5, 1.5, -5), "r_leg": (5.5, 1, 4), "l_flat": 0.4, "r_flat": 0.4,
               "l_foot": (-40, 0, 0), "r_foot": (-40, 0, 0), "l_arm": (-5, 52, -17), "r_arm": (3, 54, -10)}
    land = {"pos": (0, -6.0, 0), "spine": (-10, -6, 0)}
    out.append(Keyed("jump", 0.6, [(0.0, takeoff), (0.08, tuck), (0.3, dict(tuck, pos=(0, 2.0, 0))), (0.45, {}),
                                   (0.52, land), (0.6, {})]))

    cover = {"pos": (0, -4.0, 0), "spine": (-8, -4, 0), "chest": (-8, -4, 0), "neck": (-2, 8, 0), "head": (-6, 10, 0),
             "l_arm": (-3.5, 53, -12), "r_arm": (3.5, 53.5, -11), "l_arm_pole": (-0.3, -1, -0.4),
             "r_arm_pole": (0.3, -1, -0.4), "l_hand": (-40, 0, 0), "r_hand": (-40, 0, 0)}
    out.append(Keyed("block", 0.6, [(0.0, cover), (0.3, dict(cover, pos=(0, -4.4, 0)))], loop=True))

    snap = {"pos": (0, -2.5, 1.5), "spine": (6, -6, 0), "chest": (10, -6, 0), "neck": (20, 10, 0), "head": (30, 14, 6),
            "l_arm": (-9, 46, -10), "r_arm": (9, 47, -4), "l_arm_pole": (-1, -0.6, 0.3), "r_arm_pole": (1, -0.6, 0.3)}
    out.append(Keyed("hithigh", 0.5, [(0.0, {}), (0.07, snap), (0.2, dict(snap, head=(22, 14, 4))), (0.5, {})]))
    fold = {"pos": (0, -5.0, 2.5), "pelvis": (-8, -20, 0), "spine": (-22, -4, 0), "chest": (-18, -4, 0),
            "neck": (8, 6, 0), "head": (18, 8, 0), "l_arm": (-3, 38, -9), "r_arm": (3, 38, -8),
            "l_arm_pole": (-1, -0.3, 0.4), "r_arm_pole": (1, -0.3, 0.4)}
    out.append(Keyed("hitlow", 0.5, [(0.0, {}), (0.08, fold), (0.22, dict(fold, spine=(-18, -4, 0))), (0.5, {})]))

    fall = _fall_keys()
    out.append(Keyed("death", 2.0, fall + [(1.6, fall[-1][1]), (2.0, fall[-1][1])]))
    down = fall[-1][1]
    rise = [(1.1, down), (1.35, _with(down, pos=(0, -22, 9), pelvis=(25, 0, 0), spine=(-25, 0, 0), chest=(-20, 0, 0),
                                     l_leg=(-5, 3, -12), r_leg=(5, 3, 2), l_flat=1.0, r_flat=1.0,
                                     l_arm=(-12, 8, 16), r_arm=(12, 8, 16))), (1.7, {})]
    out.append(Keyed("knockdown", 1.7, fall + rise))

    out += attacks()
    return out


def _fall_keys():
    """Hit, buckle, fall on the back, lie still (the pose is reached by 1.0 s)."""
    snap = {"pos": (0, -3, 2), "spine": (8, -6, 0), "chest": (12, -6, 0), "neck": (22, 10, 0), "head": (30, 16, 4),
            "l_arm": (-12, 47, -6), "r_arm": (12, 48, -2), "l_arm_pole": (-1, -0.5, 0.3), "r_arm_pole": (1, -0.5, 0.3)}
    buckle = {"pos": (0, -12, 6), "pelvis": (20, -10, 0), "spine": (10, 0, 0), "chest": (10, 0, 0), "neck": (15, 0, 0),
              "head": (20, 10, 0), "l_leg": (-5, 3, -6), "r_leg": (5, 3, 2), "l_arm": (-16, 40, 6),
              "r_arm": (16, 40, 8), "l_arm_pole": (-1, 0, 0.3), "r_arm_pole": (1, 0, 0.3)}
    impact = {"pos": (0, -29.5, 16), "pelvis": (84, 0, 0), "spine": (4, 0, 0), "chest": (2, 0, 0), "neck": (0, 0, 0),
              "head": (-6, 30, 0), "l_leg": (-7, 4.5, -13), "r_leg": (6, 3.2, -17), "l_leg_pole": (0, 1, 0),
              "r_leg_pole": (0, 1, -0.2), "l_yaw": -30, "r_yaw": 25, "l_flat": 0.0, "r_flat": 0.0,
              "l_foot": (60, 0, 0), "r_foot": (80, 0, 0),
              "l_arm": (-25, 4, 30), "r_arm": (24, 4, 28), "l_arm_pole": (-0.2, 1, 0), "r_arm_pole": (0.2, 1, 0)}
    settle = _with(impact, pos=(0, -30.5, 16.5), pelvis=(90, 0, 0), head=(-8, 40, 0))
    return [(0.0, {}), (0.1, snap), (0.4, buckle), (0.75, impact), (0.86, _with(impact, pos=(0, -28.5, 16.5))),
            (1.0, settle)]


def attacks():
    """Punches and kicks; each strikes inside the part of the set where the game tests it."""
    out = []
    # Jab: the lead (left) hand shoots out and comes straight back; hits from the start to 41 %.
    jab = {"pos": (0, -3.2, -1.0), "pelvis": (0, -32, 0), "chest": (-5, -20, 0), "neck": (4, 24, 0),
           "head": (0, 26, 0), "l_arm": (-2.5, 51.5, -28.0), "l_arm_pole": (-1, -0.6, 0), "l_hand": (0, 0, 0)}
    out.append(Keyed("punch1", 0.5, [(0.0, {}), (0.1, jab), (0.15, dict(jab, l_arm=(-2.5, 51.5, -27.0))),
                                     (0.32, {}), (0.5, {})]))
    # Uppercut (lead hand): dip, drive up and forward; hits 37 %..54 %.
    dip = {"pos": (0, -6, 0), "pelvis": (0, -20, 0), "chest": (-8, -2, 8), "l_arm": (-6, 40, -14),
           "l_arm_pole": (-0.3, -1, 0.4)}
    rise = {"pos": (0, -2, -1.5), "pelvis": (0, -32, 0), "chest": (4, -18, -4), "neck": (0, 22, 0),
            "l_arm": (-2.0, 55, -27.5), "l_arm_pole": (-0.2, -1, 0.3), "l_hand": (-60, 0, 0)}
    out.append(Keyed("punch2", 0.7, [(0.0, {}), (0.18, dip), (0.3, rise), (0.37, dict(rise, l_arm=(-1.5, 58.5, -24.5))),
                                     (0.55, {}), (0.7, {})]))
    # Hook (lead hand), a swing in from the side.
    cock = {"pelvis": (0, -10, 0), "chest": (-4, 0, 0), "l_arm": (-15, 50, -10), "l_arm_pole": (-0.2, -0.2, 1)}
    hook = {"pelvis": (0, -42, 0), "chest": (-4, -26, 0), "neck": (0, 30, 0), "l_arm": (3, 52, -19),
            "l_arm_pole": (-1, 0.6, 0.2)}
    out.append(Keyed("punch3", 0.7, [(0.0, {}), (0.15, cock), (0.3, hook), (0.4, hook), (0.7, {})]))
    # Reverse (rear right hand): hips wind back, then turn through; hits 44 %..50 %.
    wind = {"pos": (0, -3.5, 0.5), "pelvis": (0, -38, 0), "chest": (-4, -12, 0), "r_arm": (4, 51, -6)}
    cross = {"pos": (0, -3.5, -2.5), "pelvis": (0, 10, 0), "spine": (-8, 10, 0), "chest": (-6, 28, 0),
             "neck": (4, -20, 0), "head": (2, -18, 0), "r_arm": (0.5, 52, -29.0), "r_arm_pole": (1, -0.6, 0),
             "r_hand": (0, 0, 0), "l_arm": (-4, 51, -9), "r_yaw": -10, "r_flat": 0.6, "r_foot": (-30, 0, 0)}
    out.append(Keyed("punch4", 0.8, [(0.0, {}), (0.2, wind), (0.36, cross), (0.42, dict(cross, r_arm=(0.5, 52, -28.0))),
                                     (0.62, {}), (0.8, {})]))
    # Snap kick (lead left leg): knee up, snap the foot out, chamber, step back; hits 30 %..41 %.
    chamber = {"pos": (0, -2, 1), "spine": (2, -6, 0), "l_leg": (-3.5, 19, -12), "l_leg_pole": (0, 0.5, -1),
               "l_flat": 0.0, "l_foot": (-20, 0, 0)}
    snap = {"pos": (0, -1.5, 2.5), "spine": (8, -6, 0), "chest": (0, -8, 0), "l_leg": (-2.5, 25, -26.5),
            "l_leg_pole": (0, 1, -0.6), "l_flat": 0.0, "l_foot": (-55, 0, 0)}
    out.append(Keyed("kick1", 0.7, [(0.0, {}), (0.13, chamber), (0.23, snap), (0.28, snap), (0.4, chamber),
                                    (0.58, {}), (0.7, {})]))
    # Push kick (rear right leg).
    rchamber = {"pos": (0, -2, 1), "pelvis": (0, -5, 0), "r_leg": (4, 20, -8), "r_leg_pole": (0, 0.5, -1),
                "r_flat": 0.0, "r_foot": (-20, 0, 0)}
    push = {"pos": (0, -1.5, 3), "pelvis": (0, 5, 0), "spine": (10, -4, 0), "r_leg": (2, 28, -28),
            "r_leg_pole": (0, 1, -0.6), "r_flat": 0.0, "r_foot": (-30, 0, 0)}
    out.append(Keyed("kick2", 0.8, [(0.0, {}), (0.15, rchamber), (0.28, push), (0.34, push), (0.46, rchamber),
                                    (0.8, {})]))
    # Roundhouse (rear right leg): pivot on the lead foot, hips turn over, the shin swings across
    # at body height; hits 43 %..54 %.
    pivot = {"pos": (0, -2.5, 0), "pelvis": (5, 30, 5), "spine": (0, 0, 6), "chest": (-2, -20, 0), "neck": (0, -10, 0),
             "head": (0, -5, 0), "r_leg": (13, 25, -5), "r_leg_pole": (1, 0.8, -0.3), "r_flat": 0.0,
             "r_foot": (-30, 0, 0), "l_yaw": 30, "r_arm": (10, 44, 0), "r_arm_pole": (1, -1, 0)}
    strike = {"pos": (0, -2.0, 0.5), "pelvis": (18, 75, 8), "spine": (-4, 0, 6), "chest": (-8, -40, 0),
              "neck": (0, -25, 0), "head": (-8, -15, 0), "r_leg": (2, 42, -27.5), "r_leg_pole": (-1, 0.4, 0),
              "r_flat": 0.0, "r_foot": (-60, 0, 0), "l_yaw": 70, "r_arm": (14, 40, 8), "r_arm_pole": (1, -0.5, 0.5),
              "l_arm": (-4, 50, -16)}
    through = dict(strike, pelvis=(18, 95, 8), r_leg=(-12, 38, -21), l_yaw=80)
    recoil = dict(pivot, r_leg=(10, 26, 1), pelvis=(5, 40, 5), l_yaw=40)
    out.append(Keyed("kick3", 0.9, [(0.0, {}), (0.22, pivot), (0.4, strike), (0.46, strike), (0.56, through),
                                    (0.7, recoil), (0.9, {})]))
    # Side kick (lead left leg): turn side on, chamber, thrust the heel out; hits 21 %..39 %.
    side = {"pos": (0, -2.5, 1.5), "pelvis": (0, -70, 0), "spine": (0, 0, -8), "chest": (-2, 20, 0),
            "neck": (0, 30, 0), "head": (0, 20, 0), "l_leg": (-3, 21, -8), "l_leg_pole": (0.6, 0.5, -0.6),
            "l_flat": 0.0, "l_foot": (-10, 0, 0), "r_yaw": -90}
    thrust = dict(side, **{"pos": (0, -2.0, 3.0), "spine": (0, 0, -20), "l_leg": (-1.5, 31, -26.5),
                           "l_leg_pole": (1, 0.2, 0), "l_foot": (0, 0, 0)})
    out.append(Keyed("kick4", 0.8, [(0.0, {}), (0.1, side), (0.19, thrust), (0.3, thrust), (0.45, side),
                                    (0.65, {}), (0.8, {})]))
    return out


def bake(build, anim, pose_matrices):
    """[(frame bone, [(time, local matrix)])] for one set, sampled at RATE."""
    count = max(2, int(round(anim.length * RATE)) + 1)
    times = np.linspace(0.0, anim.length, count)
    tracks = {}
    for t in times:
        local, _ = pose_matrices(build, anim.pose(float(t)))
        for bone, m in local.items():
            tracks.setdefault(bone, []).append((float(t), m))
    return list(tracks.items())
