"""What each of the study's methods is, as heapbench-study's output context
says: every method's family ("families"), and each engineered method's plain
form ("plain_forms") and the standard library's method it is set against
("counterparts"), each as <method>=<name>, comma-separated, in the order of
the study's list. Output written before the study gave them is read by the
fallback here, the one place where the tools know methods by their names.
"""

# The families, in the order that figures and tables give their methods.
FAMILIES = ("engineered", "standard_library", "plain", "floor")
# The fallback, for output without the context entries: a plain method is
# named as its engineered one with PLAIN_SUFFIX after it, a standard library
# method starts with STANDARD_PREFIX, FLOOR is the floor, and every other
# method is engineered; the counterparts are those of the study's first three
# engineered methods.
PLAIN_SUFFIX = "_plain"
STANDARD_PREFIX = "std_"
FLOOR = "pass"
DEFAULT_COUNTERPARTS = (("bottom_up", "std_make_heap"), ("top_down", "std_push_heap"), ("drain", "std_pop_heap"))
ENTRIES = ("families", "plain_forms", "counterparts")
# The two jobs, each with the standard library method that does it, which
# tables set the fastest method of the job against. A method drains where it
# is the drain's, or is set against it, or is the plain form of one that is;
# every other method but the floor builds.
JOBS = (("build", "std_make_heap"), ("drain", "std_pop_heap"))


class ContextError(ValueError):
    """A context entry is not <method>=<name>, comma-separated."""


def pairs_of(entry, text):
    """The (method, name) pairs of the context entry named entry."""
    if not isinstance(text, str):
        raise ContextError("the context's %r is not a string" % entry)
    pairs = [item.partition("=") for item in text.split(",")] if text else []
    if any(not method or not equals or not name for method, equals, name in pairs):
        raise ContextError("the context's %r is not <method>=<name>, comma-separated: %r" % (entry, text))
    return [(method, name) for method, _, name in pairs]


def fallback_family(name):
    """The family of a method of output that does not say, by its name."""
    if name.endswith(PLAIN_SUFFIX):
        return "plain"
    if name.startswith(STANDARD_PREFIX):
        return "standard_library"
    return "floor" if name == FLOOR else "engineered"


class Methods:
    """What each method is, from a study output's context (a dict), or by the
    fallback where the context does not say."""

    def __init__(self, context=None):
        context = context if isinstance(context, dict) else {}
        given = {entry: pairs_of(entry, context[entry]) for entry in ENTRIES if entry in context}
        self.families = dict(given.get("families", []))
        self.plain_forms = dict(given.get("plain_forms", []))
        self.counterparts = tuple(given.get("counterparts", DEFAULT_COUNTERPARTS))
        self.listed = [m for m, _ in given.get("families", [])] or \
            [m for pair in DEFAULT_COUNTERPARTS for m in pair] + [FLOOR]

    def family(self, method):
        return self.families.get(method) or fallback_family(method)

    def plain_form(self, method):
        return self.plain_forms.get(method, method + PLAIN_SUFFIX)

    def job(self, method):
        """The job of JOBS that method does, or None for the floor."""
        family = self.family(method)
        if family == "floor":
            return None
        drain = JOBS[1][1]
        engineered = [method]
        if family == "plain":
            engineered = [m for m in self.listed if self.family(m) == "engineered" and self.plain_form(m) == method]
        counterparts = dict(self.counterparts)
        drains = method == drain or any(counterparts.get(m) == drain for m in engineered)
        return JOBS[1][0] if drains else JOBS[0][0]

    def place(self, method):
        """Its place in the study's list; one not listed (a plain form by the
        fallback) at its engineered method's, any other after them all."""
        for name in (method, method[:-len(PLAIN_SUFFIX)] if method.endswith(PLAIN_SUFFIX) else None):
            if name in self.listed:
                return self.listed.index(name)
        return len(self.listed)

    def in_order(self, methods):
        """methods by family, in FAMILIES' order, then in the study's order,
        then by name."""
        def key(method):
            family = self.family(method)
            return (FAMILIES.index(family) if family in FAMILIES else len(FAMILIES), self.place(method), method)
        return sorted(set(methods), key=key)

    def of_family(self, family, methods=None):
        """The methods of family, in order: of methods, or of those the
        context lists."""
        return [m for m in self.in_order(self.listed if methods is None else methods) if self.family(m) == family]


def methods_of(medians):
    """The Methods of the study output that medians were read from, or by
    the fallback for medians that carry none."""
    return getattr(medians, "methods", None) or Methods()
