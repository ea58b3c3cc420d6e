"""Renders a contact sheet of key poses of the character models: one row per character, one cell
per pose, flat-shaded triangles with the texture's colour, seen from the front-left at a fixed
scale so that sizes compare.

usage: contact_sheet.py DATA_DIR OUT.png"""
import os
import sys

import numpy as np
from PIL import Image, ImageDraw

import xtext

CHARACTERS = ["mainfem", "grunt", "male", "big_boss", "dawn"]
POSES = [("idle", 0.0), ("idle", 1.0), ("run", 0.1), ("run", 0.45), ("walkright", 0.2), ("jump", 0.08),
         ("block", 0.0), ("punch1", 0.1), ("punch2", 0.33), ("punch4", 0.37), ("kick1", 0.24), ("kick3", 0.43),
         ("kick4", 0.24), ("hithigh", 0.07), ("hitlow", 0.1), ("death", 0.4), ("death", 0.8), ("death", 1.36)]
CELL = 150
PIXELS_PER_UNIT = 1.45


def view(yaw_degrees=35.0, pitch_degrees=-12.0):
    a, b = np.radians(yaw_degrees), np.radians(pitch_degrees)
    ry = np.array([[np.cos(a), 0, np.sin(a)], [0, 1, 0], [-np.sin(a), 0, np.cos(a)]])
    rx = np.array([[1, 0, 0], [0, np.cos(b), -np.sin(b)], [0, np.sin(b), np.cos(b)]])
    return rx @ ry


def render_pose(model, textures, set_name, seconds, size=CELL):
    """An RGB image of one pose; the model stands on the cell's floor line, centred."""
    img = Image.new("RGB", (size, size), (44, 48, 56))
    draw = ImageDraw.Draw(img)
    world = model.world(set_name, seconds)
    rot = view()
    floor = size - 14
    # Floor: a square 60 units across under the model.
    corners = np.array([[-30, 0, -30], [30, 0, -30], [30, 0, 30], [-30, 0, 30]]) @ rot.T
    draw.polygon([(size / 2 - c[0] * PIXELS_PER_UNIT, floor - c[1] * PIXELS_PER_UNIT) for c in corners],
                 fill=(70, 74, 82))
    light = np.array([0.4, 0.8, -0.45])
    light /= np.linalg.norm(light)
    for mesh in model.meshes:
        pos = model.skinned_positions(mesh, world) if mesh.skin else mesh.positions
        cam = pos @ rot.T
        tris = np.array(mesh.faces)
        a, b, c = pos[tris[:, 0]], pos[tris[:, 1]], pos[tris[:, 2]]
        n = np.cross(b - a, c - a)
        n /= np.maximum(np.linalg.norm(n, axis=1), 1e-9)[:, None]
        facing = (n @ rot.T)[:, 2] < 0       # the camera looks along +z after the view rotation
        shade = 0.35 + 0.65 * np.clip(n @ light, 0, 1)
        uv = mesh.uvs[tris].mean(axis=1)
        colour = np.zeros((len(tris), 3))
        for index, material in enumerate(mesh.materials):
            chosen = np.asarray(mesh.face_materials) == index
            diffuse = np.asarray(material["diffuse"][:3], float)
            texture = textures.get(material["texture"])
            if texture is None:
                colour[chosen] = diffuse * 255.0
                continue
            th, tw = texture.shape[:2]
            tx = np.clip((uv[chosen, 0] % 1.0) * tw, 0, tw - 1).astype(int)
            ty = np.clip((uv[chosen, 1] % 1.0) * th, 0, th - 1).astype(int)
            colour[chosen] = texture[ty, tx] * diffuse
        depth = cam[tris].mean(axis=1)[:, 2]
        for i in np.argsort(-depth):
            if not facing[i]:
                continue
            pts = [(size / 2 - cam[j, 0] * PIXELS_PER_UNIT, floor - cam[j, 1] * PIXELS_PER_UNIT) for j in tris[i]]
            draw.polygon(pts, fill=tuple(int(v) for v in colour[i] * shade[i]))
    draw.text((3, 2), "%s %.2f" % (set_name, seconds), fill=(230, 230, 230))
    return img


def load(data_dir, name):
    """The model and the colour maps its materials name."""
    with open(os.path.join(data_dir, "models", name + ".x")) as f:
        model = xtext.Model(f.read())
    textures = {}
    for mesh in model.meshes:
        for material in mesh.materials:
            if material["texture"]:
                path = os.path.join(data_dir, "models", material["texture"])
                textures[material["texture"]] = np.asarray(Image.open(path).convert("RGB"), float)
    return model, textures


def sheet(data_dir, characters=CHARACTERS, poses=POSES):
    out = Image.new("RGB", (CELL * len(poses), CELL * len(characters)), (20, 20, 24))
    for row, name in enumerate(characters):
        model, texture = load(data_dir, name)
        for col, (set_name, t) in enumerate(poses):
            out.paste(render_pose(model, texture, set_name, t), (col * CELL, row * CELL))
    return out


if __name__ == "__main__":
    sheet(sys.argv[1]).save(sys.argv[2])
