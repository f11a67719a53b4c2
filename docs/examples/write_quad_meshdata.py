"""Writes the geometry of the example scene's floor: four corners, two triangles."""
import pathlib
import struct
import sys

def write_array(path, fmt, elements):
    """One mesh data file: the byte count, then the packed little-endian elements."""
    data = b"".join(struct.pack("<" + fmt, *element) for element in elements)
    path.write_bytes(struct.pack("<I", len(data)) + data)

folder = pathlib.Path(sys.argv[1]) / "meshdata"
folder.mkdir(parents=True, exist_ok=True)
base = folder / "Mesh_10_1"  # Mesh_<MeshId>_<Id> of Mesh_floor.json
corners = [(-100.0, 0.0, -100.0), (-100.0, 0.0, 100.0), (100.0, 0.0, 100.0), (100.0, 0.0, -100.0)]
write_array(base.with_suffix(".vertices"), "3f", corners)
write_array(base.with_suffix(".normals"), "3f", [(0.0, 1.0, 0.0)] * 4)
write_array(base.with_suffix(".uvs"), "2f", [(0.0, 1.0), (0.0, 0.0), (1.0, 0.0), (1.0, 1.0)])
write_array(base.with_suffix(".idx"), "I", [(0,), (1,), (2,), (0,), (2,), (3,)])  # counter-clockwise from above
