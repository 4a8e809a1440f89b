#!/usr/bin/env python3
# Writes the golden record texts of the exchange tests from the values the
# tests use, with Python's own printf-style formatting ("%22.17e", "%d"), an
# implementation independent of the library's number writer.
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def e(v):
    return "%22.17e" % v


def vals(keyword, values):
    return keyword + "".join(" " + e(v) for v in values) + "\n"


def frame(keyword, body, name=None):
    head = keyword + ("(" + name + ")" if name is not None else "") + "{\n"
    return head + "version 0\nattrib 0\n" + body + "}" + keyword + "\n"


def write(name, text):
    with open(os.path.join(HERE, name), "w", newline="\n") as f:
        f.write(text)


# line
LINE = ([1.0, -2.5, 0.1], [0.0, 3.25, -1e-7])
write("line.txt", frame("line", vals("start_point", LINE[0]) + vals("vector", LINE[1])))
write("line_named.txt", frame("line", vals("start_point", LINE[0]) + vals("vector", LINE[1]), "x_axis_1"))

# plane
write("plane.txt", frame("plane", vals("root_point", [0.5, 1.5, -2.0]) + vals("u_dir", [1.0, 0.0, 0.0]) +
                        vals("v_dir", [0.0, 0.6, 0.8]) + vals("u_range", [-1.0, 2.0]) +
                        vals("v_range", [0.0, 0.75])))

# ellipse
write("ellipse.txt", frame("ellipse", vals("center", [1.0, 2.0, 3.0]) + vals("normal", [0.0, 0.0, 1.0]) +
                            vals("axis1", [2.0, 0.0, 0.0]) + vals("axis2", [0.0, 1.0, 0.0]) +
                            vals("ratio", [0.5]) + vals("range", [0.0, 3.141592653589793])))


def curve_body(order, poles, knots, weights=None, planar=0, closed=0, surface_index=0):
    n = len(poles)
    out = "BScurve\norder %d\nperiodic 0\nnon_uniform 1\nnum_poles %d\n" % (order, n)
    rec = [[c * (weights[i] if weights else 1.0) for c in p] for i, p in enumerate(poles)]
    out += "".join(vals("", p) for p in rec)
    if weights:
        out += "unweighted poles\n"
        out += "".join(vals("", [c / weights[i] for c in p]) for i, p in enumerate(rec))
    out += "rational %d\n" % (1 if weights else 0)
    if weights:
        out += "".join(vals("", [w]) for w in weights)
    out += "num_knots %d\n" % len(knots)
    out += "".join(vals("", [k]) for k in knots)
    out += "planar %d\nphy_closed %d\n" % (planar, closed)
    out += ("num_boundaries %d\n" if surface_index < 1 else "surface_index %d\n") % surface_index
    return out


POLY_POLES = [[0.0, 0.0, 0.0], [1.0, 2.0, 0.5], [2.0, -1.0, 1.0], [3.5, 0.25, -0.125], [4.0, 4.0, 4.0],
              [5.0, 1e-3, 2.0], [6.0, 0.0, 0.0]]
POLY_KNOTS = [0.0, 0.0, 0.0, 0.0, 0.25, 0.625, 0.625, 2.0, 2.0, 2.0, 2.0]
write("bspcurv_poly.txt", frame("bspcurv", curve_body(4, POLY_POLES, POLY_KNOTS)))

RAT_POLES = [[1.0, 0.0, 0.0], [1.0, 1.0, 0.0], [0.0, 1.0, 0.5], [-1.0, 1.0, 0.25], [-1.0, 0.0, 0.0]]
RAT_WEIGHTS = [1.0, 0.5, 2.0, 0.75, 1.0]
RAT_KNOTS = [0.0, 0.0, 0.0, 1.5, 1.5, 3.0, 3.0, 3.0]
write("bspcurv_rational.txt", frame("bspcurv", curve_body(3, RAT_POLES, RAT_KNOTS, RAT_WEIGHTS)))


def surface_body(uo, vo, nu, nv, poles, uk, vk, weights=None):
    out = "BSsurface\nu_order %d\nv_order %d\n" % (uo, vo)
    out += "u_periodic 0\nv_periodic 0\nu_non_uniform 1\nv_non_uniform 1\n"
    out += "u_num_poles %d\nv_num_poles %d\n" % (nu, nv)
    rec = [[c * (weights[i] if weights else 1.0) for c in p] for i, p in enumerate(poles)]
    out += "".join(vals("", p) for p in rec)
    if weights:
        out += "unweighted poles\n"
        out += "".join(vals("", [c / weights[i] for c in p]) for i, p in enumerate(rec))
    out += "rational %d\n" % (1 if weights else 0)
    if weights:
        out += "".join(vals("", [w]) for w in weights)
    out += "u_num_knots %d\n" % len(uk) + "".join(vals("", [k]) for k in uk)
    out += "v_num_knots %d\n" % len(vk) + "".join(vals("", [k]) for k in vk)
    out += "planar 0\nu_phy_closed 0\nv_phy_closed 0\npos_orient 1\non_off 1\nnum_boundaries 0\n"
    return out


# pole (i, j) is entry j * nu + i: x = 0.5 i, y = 0.25 j, z = 0.1 * ((i + 2 j) % 3) + 0.01 i j
SURF_POLES = [[0.5 * i, 0.25 * j, 0.1 * ((i + 2 * j) % 3) + 0.01 * i * j] for j in range(4) for i in range(3)]
write("bspsurf.txt", frame("bspsurf", surface_body(2, 3, 3, 4, SURF_POLES, [0.0, 0.0, 0.5, 1.0, 1.0],
                                                   [0.0, 0.0, 0.0, 1.0, 2.0, 2.0, 2.0])))
RSURF_POLES = [[0.0, 0.0, 0.0], [1.0, 0.0, 0.5], [0.0, 1.0, 0.25], [1.0, 1.0, 1.0]]
write("bspsurf_rational.txt", frame("bspsurf", surface_body(2, 2, 2, 2, RSURF_POLES, [0.0, 0.0, 1.0, 1.0],
                                                            [0.0, 0.0, 1.0, 1.0], [1.0, 3.0, 0.25, 1.0])))

# point set of the example: 3 points (one inserted point per segment gives 5 poles)
write("pset.txt", "pset{\nversion 0\nattrib 0\nn_points 3\n 0.0 0.0 0.0\n 2.0 0.0 0.0\n 2.0 2.0 0.0\n}pset\n")

# text block
write("text.txt", "text(Operator){\nKorGtShellAlign\n  indented, with blanks\n\n}text\n")
