#!/usr/bin/env python3
"""Each kind of wrong include, in a small tree, is caught by check_layering; right ones pass."""

import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import check_layering  # noqa: E402

CASES = [
    # (including file, included file, caught)
    ("engine/core/world.cpp", "engine/math/vector3.h", False),
    ("engine/core/world.cpp", "shell/foundation/singleton.h", True),
    ("engine/core/world.h", "testing/test_world.h", True),
    ("engine/core/world_test.cpp", "testing/test_world.h", False),
    ("engine/core/world_test.cpp", "shell/foundation/singleton.h", True),
    ("shell/content/res_manager.cpp", "shell/foundation/singleton.h", False),
    ("shell/content/res_manager.cpp", "shell/content/referrer.h", False),
    ("shell/foundation/scene_helper.cpp", "shell/luahost/lua_manager.h", True),
    ("shell/content/http_manager.cpp", "shell/platform/device_util.h", True),
    ("shell/luahost/lua_manager_fuzz.cpp", "shell/battle/unit.h", True),
    ("shell/luahost/lua_manager_test.cpp", "testing/content_builder.h", False),
    ("shell/luahost/lua_manager.cpp", "testing/content_builder.h", True),
    ("shell/newthing/a.cpp", "engine/core/world.h", True),
    ("testing/test_world.cpp", "shell/luahost/lua_manager.h", False),
    ("testing/test_world.cpp", "app/script_runner.h", True),
    ("bench/lua_host_bench.cpp", "testing/content_builder.h", False),
    ("bench/lua_host_bench.cpp", "app/script_runner.h", True),
    ("app/tarnwick.cpp", "app/script_runner.h", False),
    ("app/tarnwick.cpp", "testing/content_builder.h", False),
    ("shell/content/res_manager.cpp", "app/script_runner.h", True),
]


def tree_with(root, source, target):
    path = root / source
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(f'#include <vector>\n  #  include "{target}"\n')


class CheckLayering(unittest.TestCase):
    def test_each_kind_of_include(self):
        for source, target, caught in CASES:
            with self.subTest(source=source, target=target), tempfile.TemporaryDirectory() as d:
                tree_with(pathlib.Path(d), source, target)
                self.assertEqual(bool(check_layering.problems(pathlib.Path(d))), caught)

    def test_a_listed_crossing_passes_and_a_stale_one_fails(self):
        crossing = ("shell/foundation/scene_helper.cpp", "shell/luahost/object_extend.h")
        saved = check_layering.CROSSINGS
        check_layering.CROSSINGS = {crossing}
        try:
            with tempfile.TemporaryDirectory() as d:
                tree_with(pathlib.Path(d), *crossing)
                self.assertEqual(check_layering.problems(pathlib.Path(d)), [])
            with tempfile.TemporaryDirectory() as d:
                tree_with(pathlib.Path(d), crossing[0], "shell/foundation/x.h")
                self.assertEqual(len(check_layering.problems(pathlib.Path(d))), 1)
        finally:
            check_layering.CROSSINGS = saved


if __name__ == "__main__":
    unittest.main()
