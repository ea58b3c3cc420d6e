"""Checks the generated character models and decorations with the test's own .x reader, and
writes a contact sheet of key poses.

usage: models_test.py DATA_DIR SHEET.png [unittest options]"""
import os
import sys
import unittest
import zipfile

import numpy as np
from PIL import Image

import contact_sheet
import xtext

DATA = None
SHEET = None
BONE_BOX_GUID = "8BB1B2DB-493D-4606-BDA8-1D376A4C5457"
CHARACTERS = ["mainfem", "grunt", "male", "big_boss", "dawn"]
LIMB_BONES = ["r_hand", "r_forearm", "r_upperarm", "l_hand", "l_forearm", "l_upperarm",
              "r_foot", "r_calf", "r_thigh", "l_foot", "l_calf", "l_thigh"]
SET_NAMES = {"idle", "run", "walk", "walkleft", "walkright", "jump", "block", "hithigh", "hitlow", "death",
             "knockdown", "punch1", "punch2", "punch3", "punch4", "kick1", "kick2", "kick3", "kick4"}
# Attack set, striking end bone, normalised hit window [from, to).
HIT_WINDOWS = [("punch1", "l_hand", 0.0, 0.4128), ("punch2", "l_hand", 0.3712, 0.5387),
               ("punch4", "r_hand", 0.4383, 0.5), ("kick1", "l_foot", 0.2986, 0.4064),
               ("kick3", "r_foot", 0.4286, 0.5357), ("kick4", "l_foot", 0.2138, 0.3940)]

_models = {}


def model(name):
    if name not in _models:
        with open(os.path.join(DATA, "models", name + ".x")) as f:
            _models[name] = xtext.Model(f.read())
    return _models[name]


def boxes(m):
    """{box name: (min, max)} of the top-level objects whose template has the bone-box GUID."""
    kinds = {k for k, (guid, _) in m.templates.items() if guid == BONE_BOX_GUID}
    return {name: values for kind, name, values in m.objects if kind in kinds}


def box_centre(m, world, bone):
    frame = m.find(bone)[0]
    v = boxes(m)[bone]
    centre = (np.array(v[1:4]) + np.array(v[4:7])) / 2
    return (world[frame] @ np.append(centre, 1.0))[:3]


def forward_of_pelvis(m, set_name, t, bone):
    world = m.world(set_name, t)
    pelvis = world[m.find("pelvis")[0]][:3, 3]
    c = box_centre(m, world, bone)
    return pelvis[2] - c[2], c[1]   # the models face -z


class CharacterModels(unittest.TestCase):
    def test_frames_bone_boxes_and_suffix_rule(self):
        for name in CHARACTERS:
            with self.subTest(name):
                m = model(name)
                b = boxes(m)
                self.assertLessEqual(len(b), 20)
                for bone in LIMB_BONES + ["pelvis", "head"]:
                    self.assertIn(bone, b)
                self.assertTrue("spine" in b or "chest" in b)
                for bone, values in b.items():
                    self.assertEqual(len(values), 7, bone)              # 32-bit value + two corners: 28 bytes
                    self.assertTrue(all(lo < hi for lo, hi in zip(values[1:4], values[4:7])), bone)
                    self.assertEqual(len(m.find(bone)), 1, "frames ending in %s: %s" % (bone, m.find(bone)))
                guid_template = [k for k, (g, members) in m.templates.items() if g == BONE_BOX_GUID]
                self.assertEqual(len(guid_template), 1)
                members = m.templates[guid_template[0]][1]
                sizes = {"DWORD": 4, "FLOAT": 4}
                self.assertEqual(sum(sizes.get(t, 0) for t in members), 28)

    def test_floats_are_written_with_a_decimal_point(self):
        # Some readers take "1,1" in a list of floats for one number with a decimal comma.
        for name in CHARACTERS:
            with self.subTest(name):
                m = model(name)
                floats = list(m.meshes[0].raw_floats)
                for kind, _, raw in m.raw_objects:
                    if kind in {k for k, (g, _) in m.templates.items() if g == BONE_BOX_GUID}:
                        floats += raw[1:]
                self.assertGreater(len(floats), 1000)
                self.assertEqual([t for t in floats if "." not in t], [])

    def test_skinned_mesh(self):
        for name in CHARACTERS:
            with self.subTest(name):
                m = model(name)
                self.assertEqual(len(m.meshes), 1)
                mesh = m.meshes[0]
                n = len(mesh.positions)
                self.assertEqual(len(mesh.normals), n)
                self.assertEqual(len(mesh.uvs), n)
                self.assertTrue(np.allclose(np.linalg.norm(mesh.normals, axis=1), 1.0, atol=1e-3))
                self.assertTrue(all(len(f) == 3 and max(f) < n for f in mesh.faces))
                infl = mesh.influences()
                counts = [len(i) for i in infl]
                self.assertGreaterEqual(min(counts), 1)
                self.assertLessEqual(max(counts), 4)
                self.assertLessEqual(mesh.skin_header[0], 4)
                self.assertEqual(mesh.skin_header[0], max(counts))
                self.assertEqual(mesh.skin_header[2], len(mesh.skin))
                self.assertTrue(np.allclose([sum(w for _, w in i) for i in infl], 1.0, atol=1e-3))
                for bone, _, _, _ in mesh.skin:
                    self.assertIn(bone, m.frames)
                self.assertEqual(len(mesh.materials), 1)
                tex = mesh.materials[0]["texture"]
                stem, ext = os.path.splitext(tex)
                for f in (tex, stem + "_local" + ext):
                    self.assertTrue(os.path.isfile(os.path.join(DATA, "models", f)), f)
                # Skinning the rest pose gives the stored vertices back; the figure stands on the
                # origin, about 64 units tall.
                rest = m.skinned_positions(mesh, m.world())
                self.assertTrue(np.allclose(rest, mesh.positions, atol=1e-3))
                self.assertLess(abs(rest[:, 1].min()), 1.0)
                self.assertTrue(56 < rest[:, 1].max() < 76, rest[:, 1].max())
                self.assertLess(abs(rest[:, 0].mean()), 1.0)

    def test_animation_sets_and_lengths(self):
        for name in CHARACTERS:
            with self.subTest(name):
                m = model(name)
                self.assertEqual(set(m.sets), SET_NAMES)
                for set_name, tracks in m.sets.items():
                    self.assertGreater(m.length(set_name), 0.0, set_name)
                    for frame in tracks:
                        self.assertIn(frame, m.frames, set_name)
                self.assertGreater(m.length("death"), 1.36)
                self.assertGreaterEqual(m.length("jump"), 0.08)

    def test_death_ends_lying_down(self):
        # The killing blow freezes the clock at 1.36 s; from then to the end the body lies flat.
        for name in CHARACTERS:
            m = model(name)
            for t in (1.36, m.length("death")):
                with self.subTest(name=name, t=t):
                    world = m.world("death", t)
                    for bone in ("head", "chest", "pelvis"):
                        self.assertLess(box_centre(m, world, bone)[1], 12.0, bone)
            standing = box_centre(m, m.world("death", 0.0), "head")[1]
            self.assertGreater(standing, 45.0)

    def test_loops_close_and_the_guard_breathes(self):
        loops = ["idle", "run", "walk", "walkleft", "walkright", "block"]
        for name in CHARACTERS:
            m = model(name)
            for set_name in loops:
                with self.subTest(name=name, set=set_name):
                    first, last = m.world(set_name, 0.0), m.world(set_name, m.length(set_name))
                    for frame in m.frames:
                        self.assertTrue(np.allclose(first[frame], last[frame], atol=1e-3), frame)
            with self.subTest(name=name, set="idle breathing"):
                heights = [box_centre(m, m.world("idle", t), "chest")[1] for t in m.key_times("idle")]
                self.assertTrue(0.3 < max(heights) - min(heights) < 3.0, heights)

    def test_jump_holds_a_tucked_pose(self):
        # The game holds "jump" 0.08 s in while the character is in the air.
        for name in CHARACTERS:
            with self.subTest(name):
                m = model(name)
                world = m.world("jump", 0.08)
                rest = m.world()
                for bone in ("l_foot", "r_foot"):
                    self.assertGreater(box_centre(m, world, bone)[1] - box_centre(m, rest, bone)[1], 8.0, bone)

    def test_attacks_strike_inside_their_hit_windows(self):
        for name in CHARACTERS:
            m = model(name)
            for set_name, bone, start, end in HIT_WINDOWS:
                with self.subTest(name=name, attack=set_name):
                    length = m.length(set_name)
                    inside = [t for t in m.key_times(set_name) if start <= t / length < end]
                    self.assertTrue(inside)
                    reach = [forward_of_pelvis(m, set_name, t, bone) for t in inside]
                    best, height = max(reach)
                    self.assertGreaterEqual(best, 25.0)
                    self.assertLessEqual(best, 40.0)
                    self.assertTrue(15.0 < height < 64.0, height)
                    # The limb starts from and returns to the guard, well behind the strike.
                    for t in (0.0, length):
                        self.assertLess(forward_of_pelvis(m, set_name, t, bone)[0], best - 6.0)

    def test_steps_read_right_in_the_direction_played(self):
        # The game plays "run" forwards and backwards and "walkleft" backwards: the foot in the air
        # must travel the way the character moves. (set, played backwards, axis, sign of travel)
        cases = [("run", False, 2, -1), ("run", True, 2, 1), ("walk", False, 2, -1),
                 ("walkright", False, 0, 1), ("walkleft", True, 0, -1)]
        for name in CHARACTERS:
            m = model(name)
            for set_name, backwards, axis, sign in cases:
                with self.subTest(name=name, set=set_name, backwards=backwards):
                    times = m.key_times(set_name)
                    if backwards:
                        times = times[::-1]
                    moved = 0.0
                    for bone in ("l_foot", "r_foot"):
                        track = [box_centre(m, m.world(set_name, t), bone) for t in times]
                        ground = min(p[1] for p in track)
                        for a, b in zip(track, track[1:]):
                            if min(a[1], b[1]) > ground + 1.5:   # both samples in the air
                                moved += (b[axis] - a[axis]) * sign
                    self.assertGreater(moved, 5.0)

    def test_characters_differ_in_size_and_colour(self):
        looks = {}
        for name in CHARACTERS:
            m = model(name)
            rest = m.meshes[0].positions
            tex = np.asarray(Image.open(os.path.join(DATA, "models", m.meshes[0].materials[0]["texture"]))
                             .convert("RGB"), float)
            looks[name] = (rest[:, 1].max(), np.ptp(rest[:, 0]), tex.reshape(-1, 3).mean(axis=0))
        for i, a in enumerate(CHARACTERS):
            for b in CHARACTERS[i + 1:]:
                with self.subTest(a=a, b=b):
                    (ha, wa, ca), (hb, wb, cb) = looks[a], looks[b]
                    self.assertTrue(abs(ha - hb) > 1.0 or abs(wa - wb) > 1.5, (ha, hb, wa, wb))
                    self.assertGreater(np.abs(ca - cb).max(), 12.0)
        self.assertEqual(max(looks, key=lambda n: looks[n][0]), "big_boss")

    def test_contact_sheet_shows_every_pose(self):
        sheet = contact_sheet.sheet(DATA)
        sheet.save(SHEET)
        pixels = np.asarray(sheet, int)
        cell = contact_sheet.CELL
        for row, name in enumerate(contact_sheet.CHARACTERS):
            for col, pose in enumerate(contact_sheet.POSES):
                with self.subTest(name=name, pose=pose):
                    c = pixels[row * cell + 14:(row + 1) * cell, col * cell:(col + 1) * cell]
                    background = (np.abs(c - (44, 48, 56)).sum(axis=2) > 0) & (np.abs(c - (70, 74, 82)).sum(axis=2) > 0)
                    self.assertGreater(background.mean(), 0.02)


class Decorations(unittest.TestCase):
    def check_static(self, m, root):
        self.assertEqual(m.sets, {})
        self.assertEqual(len(m.meshes), 1)
        mesh = m.meshes[0]
        self.assertEqual(mesh.skin, [])
        self.assertIsNone(mesh.skin_header)
        self.assertEqual(len(mesh.normals), len(mesh.positions))
        self.assertEqual(len(mesh.uvs), len(mesh.positions))
        self.assertEqual(len(mesh.face_materials), len(mesh.faces))
        self.assertLess(abs(mesh.positions[:, 1].min()), 0.5)
        for mat in mesh.materials:
            if mat["texture"]:
                stem, ext = os.path.splitext(mat["texture"])
                for f in (mat["texture"], stem + "_local" + ext):
                    self.assertIn("models/" + f, root, f)
        return mesh

    def test_loose_and_packed_decorations(self):
        loose = {os.path.relpath(os.path.join(d, f), DATA) for d, _, fs in os.walk(os.path.join(DATA, "models"))
                 for f in fs}
        with zipfile.ZipFile(os.path.join(DATA, "data.qjv")) as z:
            packed = set(z.namelist())
            column = xtext.Model(z.read("models/column.x").decode("ascii"))
        with open(os.path.join(DATA, "models", "statue.x")) as f:
            statue = xtext.Model(f.read())
        self.check_static(statue, loose)
        mesh = self.check_static(column, packed)
        self.assertEqual(len(mesh.materials), 2)
        self.assertEqual(sorted(bool(m["texture"]) for m in mesh.materials), [False, True])
        self.assertEqual(set(mesh.face_materials), {0, 1})

    def test_levels_name_existing_models(self):
        maps = os.path.join(os.path.dirname(__file__), "..", "..", "content", "maps")
        names = set()
        for f in os.listdir(maps):
            if f.endswith(".map"):
                with open(os.path.join(maps, f)) as src:
                    block = None
                    for line in src:
                        if line.startswith('"classname"'):
                            block = line.split('"')[3]
                        elif line.startswith('"nam"') and block and block.lower().startswith("krp_"):
                            names.add(line.split('"')[3])
        self.assertTrue(names)
        with zipfile.ZipFile(os.path.join(DATA, "data.qjv")) as z:
            packed = set(z.namelist())
        for n in names:
            with self.subTest(n):
                self.assertTrue(os.path.isfile(os.path.join(DATA, "models", n + ".x")) or "models/%s.x" % n in packed)


if __name__ == "__main__":
    DATA, SHEET = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])
