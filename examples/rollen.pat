# Zinnen en hun rollen: agent handeling patient instrument modifier
# Gemaakt door make_rollen.py
de jongen breekt het bord met de steen / jongen breekt bord steen
het meisje slaat de hond met de steen / meisje slaat hond steen
de man slaat de kat met de bal / man slaat kat bal
de vrouw eet de soep met de vork / vrouw eet soep vork
de vrouw ziet de kat / vrouw ziet kat
de jongen breekt de vaas met de steen / jongen breekt vaas steen
het meisje eet het brood met de saus / meisje eet brood !NILL saus
de vrouw breekt de vaas / vrouw breekt vaas
de vrouw breekt het bord met de steen / vrouw breekt bord steen
de vrouw eet het brood met de kaas / vrouw eet brood !NILL kaas
de man breekt het raam met de hamer / man breekt raam hamer
de vrouw eet het vlees met de vork / vrouw eet vlees vork
de vrouw eet het brood met de lepel / vrouw eet brood lepel
de man slaat de hond met de bal / man slaat hond bal
de vrouw breekt het raam met de hamer / vrouw breekt raam hamer
de man breekt de vaas met de steen / man breekt vaas steen
het meisje eet het vlees met de kaas / meisje eet vlees !NILL kaas
de jongen eet de soep / jongen eet soep
de vrouw breekt het bord / vrouw breekt bord
de jongen breekt het raam / jongen breekt raam
de jongen breekt het bord / jongen breekt bord
het meisje breekt het bord met de steen / meisje breekt bord steen
de jongen breekt de vaas met de hamer / jongen breekt vaas hamer
de man breekt het bord met de hamer / man breekt bord hamer
de jongen eet de soep met de vork / jongen eet soep vork
de bal breekt het bord / !NILL breekt bord bal
het meisje slaat de hond met de hamer / meisje slaat hond hamer
het meisje eet het brood / meisje eet brood
de man eet het vlees / man eet vlees
het meisje breekt het raam met de hamer / meisje breekt raam hamer
de man eet de soep met de kaas / man eet soep !NILL kaas
de man eet de pasta / man eet pasta
de man eet het brood / man eet brood
de kat eet de pasta / kat eet pasta
de jongen eet het vlees met de saus / jongen eet vlees !NILL saus
de man eet de soep met de lepel / man eet soep lepel
de jongen breekt het raam met de steen / jongen breekt raam steen
de hond eet de soep / hond eet soep
de vrouw eet de pasta met de kaas / vrouw eet pasta !NILL kaas
het meisje breekt het bord met de bal / meisje breekt bord bal
de hamer breekt het raam / !NILL breekt raam hamer
de man breekt het bord met de bal / man breekt bord bal
de jongen ziet de kat / jongen ziet kat
de vrouw eet het vlees met de kaas / vrouw eet vlees !NILL kaas
het meisje ziet de kat / meisje ziet kat
de jongen eet de pasta met de lepel / jongen eet pasta lepel
de man eet de pasta met de kaas / man eet pasta !NILL kaas
de man eet de pasta met de vork / man eet pasta vork
de man ziet de jongen / man ziet jongen
de man breekt het raam met de steen / man breekt raam steen
de jongen breekt het raam met de bal / jongen breekt raam bal
de man eet het vlees met de lepel / man eet vlees lepel
de vrouw eet het brood met de vork / vrouw eet brood vork
de man slaat de kat met de steen / man slaat kat steen
de jongen breekt het bord met de hamer / jongen breekt bord hamer
de vrouw eet het vlees / vrouw eet vlees
de vrouw eet de soep / vrouw eet soep
de vrouw slaat de hond met de bal / vrouw slaat hond bal
de kat eet de soep / kat eet soep
de vrouw eet de pasta / vrouw eet pasta
het meisje breekt het raam met de bal / meisje breekt raam bal
het bord breekt / !NILL breekt bord
de man ziet de kat / man ziet kat
de vrouw eet het vlees met de saus / vrouw eet vlees !NILL saus
de hond eet het vlees / hond eet vlees
de jongen ziet de man / jongen ziet man
de jongen eet het brood met de vork / jongen eet brood vork
de man slaat de hond met de hamer / man slaat hond hamer
de man eet de soep met de saus / man eet soep !NILL saus
de vrouw eet de soep met de saus / vrouw eet soep !NILL saus
de man breekt de vaas met de bal / man breekt vaas bal
het meisje slaat de kat met de bal / meisje slaat kat bal
de jongen eet het brood met de kaas / jongen eet brood !NILL kaas
de vrouw ziet het meisje / vrouw ziet meisje
de vrouw breekt het raam / vrouw breekt raam
het meisje eet het brood met de lepel / meisje eet brood lepel
het meisje eet het vlees met de vork / meisje eet vlees vork
de jongen eet het vlees met de kaas / jongen eet vlees !NILL kaas
de steen breekt het bord / !NILL breekt bord steen
de man slaat de kat met de hamer / man slaat kat hamer
de vrouw eet het brood / vrouw eet brood
de vrouw eet de pasta met de saus / vrouw eet pasta !NILL saus
de jongen eet het vlees / jongen eet vlees
de vrouw slaat de hond met de steen / vrouw slaat hond steen
de vrouw ziet de man / vrouw ziet man
het meisje eet het vlees / meisje eet vlees
de man eet de soep / man eet soep
de vrouw breekt het raam met de bal / vrouw breekt raam bal
de man ziet de vrouw / man ziet vrouw
het meisje breekt de vaas met de steen / meisje breekt vaas steen
de jongen ziet het meisje / jongen ziet meisje
het meisje breekt het bord / meisje breekt bord
het meisje eet de pasta met de kaas / meisje eet pasta !NILL kaas
de vrouw breekt het bord met de bal / vrouw breekt bord bal
de jongen slaat de hond met de bal / jongen slaat hond bal
het meisje breekt de vaas met de bal / meisje breekt vaas bal
het meisje slaat de hond met de bal / meisje slaat hond bal
de vrouw ziet de hond / vrouw ziet hond
de man breekt het raam met de bal / man breekt raam bal
de vrouw slaat de kat met de steen / vrouw slaat kat steen
de vrouw eet de pasta met de lepel / vrouw eet pasta lepel
het meisje eet het brood met de vork / meisje eet brood vork
de vrouw slaat de kat met de bal / vrouw slaat kat bal
de jongen slaat de hond met de hamer / jongen slaat hond hamer
de jongen ziet de vrouw / jongen ziet vrouw
de jongen eet de soep met de lepel / jongen eet soep lepel
de jongen eet de soep met de saus / jongen eet soep !NILL saus
de hond eet de pasta / hond eet pasta
het meisje slaat de kat met de hamer / meisje slaat kat hamer
het meisje ziet de man / meisje ziet man
de bal breekt het raam / !NILL breekt raam bal
de man slaat de hond met de steen / man slaat hond steen
het meisje eet het vlees met de saus / meisje eet vlees !NILL saus
het meisje eet de soep met de kaas / meisje eet soep !NILL kaas
de man eet het vlees met de saus / man eet vlees !NILL saus
de kat eet het brood / kat eet brood
de kat eet het vlees / kat eet vlees
het meisje eet het vlees met de lepel / meisje eet vlees lepel
het meisje breekt het raam met de steen / meisje breekt raam steen
het meisje breekt het raam / meisje breekt raam
