# The release's settings where its publisher gives none: the project answers
# for the packages, not a person, and the site's address is a placeholder
# until the publisher sets the one that reaches the project.
set(tally_default_maintainer "The tally project <tally@example.org>")
set(tally_default_url "https://example.org/tally")
