"""How heapbench-study names its benchmarks, read here for every tool: a
double's benchmark is <method>/<distribution>/<n>, any other element type's
<type>/<method>/<distribution>/<n>, each word in the study's spelling. The
output's context lists the study's types ("types", comma-separated, in the
study's order); output without that entry, written before the study measured
other types, is of double alone.
"""

import re

# The type whose benchmarks carry no type in their names.
UNNAMED_TYPE = "double"
# The types of output whose context lists none.
FALLBACK_TYPES = (UNNAMED_TYPE,)
WORD = r"[a-z0-9_]+"
NAME = re.compile(r"(?:(%s)/)?(%s)/(%s)/([0-9]+)" % (WORD, WORD, WORD))
FORMS = "<method>/<distribution>/<n> or <type>/<method>/<distribution>/<n>"


class NameProblem(ValueError):
    """A benchmark's name is not one of the study's."""


def types_of(context):
    """The study's types, in its order, from its output's context (a dict or
    None); FALLBACK_TYPES where it lists none. Raises NameProblem for an
    entry that is not type names, comma-separated."""
    text = context.get("types") if isinstance(context, dict) else None
    if text is None:
        return FALLBACK_TYPES
    names = text.split(",") if isinstance(text, str) else None
    if not names or not all(re.fullmatch(WORD, name) for name in names) or len(set(names)) < len(names):
        raise NameProblem("the context's 'types' is not type names, comma-separated: %r" % (text,))
    return tuple(names)


def parse(name, types=FALLBACK_TYPES):
    """(type, method, distribution, n) of a benchmark named name, of a study
    of the given types. Raises NameProblem where name is none of the forms,
    names a type the study does not list, or names UNNAMED_TYPE."""
    parts = NAME.fullmatch(name) if isinstance(name, str) else None
    if not parts:
        raise NameProblem("%r is not named %s" % (name, FORMS))
    type_name, method, distribution, n = parts.groups()
    if type_name == UNNAMED_TYPE:
        raise NameProblem("%r: a %s's benchmark is named without its type" % (name, UNNAMED_TYPE))
    if type_name is not None and type_name not in types:
        raise NameProblem("%r is not named %s: %s is none of the study's types (%s)"
                          % (name, FORMS, type_name, ", ".join(types)))
    return type_name or UNNAMED_TYPE, method, distribution, int(n)


def label(type_name, method):
    """How tables name method on type_name: as the benchmark names it, less
    its distribution and size."""
    return method if type_name == UNNAMED_TYPE else "%s/%s" % (type_name, method)


def of_label(text):
    """(type, method) of a label()."""
    type_name, _, method = text.rpartition("/")
    return type_name or UNNAMED_TYPE, method


def in_order(types, listed):
    """types, those in listed first and in its order, then the rest sorted."""
    return [t for t in listed if t in types] + sorted(set(types) - set(listed))


def shown(types):
    """Whether tables and figures name the types: unless UNNAMED_TYPE is the
    only one of types, as in all output before the study measured others."""
    return list(types) != [UNNAMED_TYPE]
